/*
 * Exercises StoreData from two sides: finding a pack by its product id, and reading a whole
 * catalogue from JSON. The look-up tests fill a catalogue by hand and steer the static priceLookup
 * hook, whose non-empty answer is written into the pack that was found. Because that hook is
 * shared by all StoreData objects, the fixture saves it before each test and puts it back
 * afterwards. The JSON tests pass parsed text to fromJson and inspect either the filled record or
 * the error text, which gives the path of the field at fault.
 */
#include "core/StoreRecords.h"

#include <gtest/gtest.h>

namespace {

class StoreDataTest : public ::testing::Test {
protected:
    // The hook is static and outlives the test, so its old value is kept for TearDown. Null gives
    // each test a start without store prices, whatever ran before.
    void SetUp() override {
        saved = StoreData::priceLookup;
        StoreData::priceLookup = nullptr;
        store.premiumCaseVipPoint = 5;
        // The third entry repeats the first one's sku with 1 coin, so a look-up that took the last
        // match would answer 1 instead of 1000.
        store.coinPacks = {{"coins_small", 1000, 0, 1, "$0.99 scene", false},
                           {"coins_big", 12000, 20, 10, "$9.99 scene", true},
                           {"coins_small", 1, 0, 0, "duplicate", false}};
        store.ticketPacks = {{"tickets_small", 10, 0, 1, "$1.99 scene", false},
                             {"tickets_big", 120, 25, 12, "$19.99 scene", true}};
    }
    void TearDown() override { StoreData::priceLookup = saved; }

    StoreData store;
    // Taking the type from the hook itself keeps this copy in step if its signature changes.
    decltype(StoreData::priceLookup) saved;
};

TEST_F(StoreDataTest, CoinPacksMatchOnSkuAndTicketPacksOnId) {
    struct Case {
        bool coin;
        const char* id;
        bool found;
        int32_t amount;  // coins or ticket of the pack found
    };
    const Case cases[] = {
        {true, "coins_small", true, 1000},     // the first of two with that sku
        {true, "coins_big", true, 12000},
        {true, "tickets_small", false, 0},     // held only by a ticket pack
        {true, "COINS_SMALL", false, 0},       // product ids are exact
        {true, "", false, 0},
        {false, "tickets_big", true, 120},
        {false, "coins_big", false, 0},        // held only by a coin pack
        {false, "tickets", false, 0},
    };
    for (const auto& c : cases) {
        if (c.coin) {
            CoinPackData* pack = store.getCoinPackWithID(c.id);
            ASSERT_EQ(pack != nullptr, c.found) << c.id;
            if (pack) {
                EXPECT_EQ(pack->coins, c.amount) << c.id;
            }
        } else {
            TicketPackData* pack = store.getTicketPackWithID(c.id);
            ASSERT_EQ(pack != nullptr, c.found) << c.id;
            if (pack) {
                EXPECT_EQ(pack->ticket, c.amount) << c.id;
            }
        }
    }
}

TEST_F(StoreDataTest, WithoutStorePricesTheScenePriceStands) {
    EXPECT_EQ(store.getCoinPackWithID("coins_big")->price, "$9.99 scene");
    EXPECT_EQ(store.getTicketPackWithID("tickets_big")->price, "$19.99 scene");
}

TEST_F(StoreDataTest, StorePriceReplacesScenePrice) {
    // Records each id the hook is asked for. The lambda holds this local by reference, so the hook
    // must not be called once the test body has ended; TearDown replaces it.
    std::vector<std::string> asked;
    StoreData::priceLookup = [&](const std::string& id) -> std::string {
        asked.push_back(id);
        if (id == "coins_big") return "9,99 €";
        if (id == "tickets_small") return "1,99 €";
        return "";
    };
    EXPECT_EQ(store.getCoinPackWithID("coins_big")->price, "9,99 €");
    EXPECT_EQ(store.getTicketPackWithID("tickets_small")->price, "1,99 €");
    // An empty answer means the store has no price for it.
    EXPECT_EQ(store.getCoinPackWithID("coins_small")->price, "$0.99 scene");
    EXPECT_EQ(store.getTicketPackWithID("tickets_big")->price, "$19.99 scene");
    // The catalogue entry itself now shows the store's price.
    EXPECT_EQ(store.coinPacks[1].price, "9,99 €");
    EXPECT_EQ(store.ticketPacks[0].price, "1,99 €");
    EXPECT_EQ(store.getCoinPackWithID("missing"), nullptr);
    // Four ids for five look-ups: the hook is asked once per pack found, in call order, and
    // "missing" never reaches it because no pack matched.
    EXPECT_EQ(asked, (std::vector<std::string>{"coins_big", "tickets_small", "coins_small", "tickets_big"}));
}

TEST(StoreDataJson, ReadsTheCatalogue) {
    auto j = nlohmann::json::parse(R"({
        "premiumCaseVipPoint": 3,
        "coinPacks": [{"sku": "c1", "coins": 500, "discount": 10, "vipPoint": 2, "price": "$1", "adFree": true}],
        "ticketPacks": [{"id": "t1", "ticket": 20, "discount": 0, "vipPoint": 1, "price": "$2", "adFree": false},
                        {"id": "t2"}]
    })");
    StoreData store;
    std::string error;
    ASSERT_TRUE(StoreData::fromJson(j, store, error)) << error;
    EXPECT_EQ(store.premiumCaseVipPoint, 3);
    ASSERT_EQ(store.coinPacks.size(), 1u);
    EXPECT_EQ(store.coinPacks[0].sku, "c1");
    EXPECT_EQ(store.coinPacks[0].coins, 500);
    EXPECT_EQ(store.coinPacks[0].discount, 10);
    EXPECT_EQ(store.coinPacks[0].vipPoint, 2);
    EXPECT_EQ(store.coinPacks[0].price, "$1");
    EXPECT_TRUE(store.coinPacks[0].adFree);
    ASSERT_EQ(store.ticketPacks.size(), 2u);
    EXPECT_EQ(store.ticketPacks[0].ticket, 20);
    // The second ticket pack gives only its id, so the fields left out must come back as 0 and
    // false rather than fail the read.
    EXPECT_EQ(store.ticketPacks[1].id, "t2");
    EXPECT_EQ(store.ticketPacks[1].ticket, 0);
    EXPECT_FALSE(store.ticketPacks[1].adFree);
}

struct BadCatalogue {
    const char* json;
    const char* error;
};
// GoogleTest finds this by argument-dependent look-up and shows the JSON of a failing case instead
// of its raw bytes.
void PrintTo(const BadCatalogue& c, std::ostream* os) { *os << c.json; }

class StoreDataJsonRejects : public ::testing::TestWithParam<BadCatalogue> {};

// A refused catalogue must leave the target as it was. The 77 is a marker: one row holds a valid
// premiumCaseVipPoint of 1 before its unknown field, so reading straight into the record would
// leave 1 here. Likewise the rows with a good first coin pack and a bad second one would leave a
// pack behind.
TEST_P(StoreDataJsonRejects, NamesTheFieldAndLeavesTheRecord) {
    StoreData store;
    store.premiumCaseVipPoint = 77;
    std::string error;
    EXPECT_FALSE(StoreData::fromJson(nlohmann::json::parse(GetParam().json), store, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(store.premiumCaseVipPoint, 77);
    EXPECT_TRUE(store.coinPacks.empty());
}

// The expected text is compared whole, path included. Indices count from 0, so the 5 in second
// place is reported as coinPacks[1]. The two range rows lie outside int32_t: 3000000000 is above
// 2147483647, and -2147483649 is one below the lowest value.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreDataJsonRejects,
    ::testing::Values(
        BadCatalogue{R"([])", "expected object, got array"},
        BadCatalogue{R"({"premiumCaseVipPoint": 1, "coinPack": []})", "coinPack: unknown field"},
        BadCatalogue{R"({"premiumCaseVipPoint": "5"})", "premiumCaseVipPoint: expected integer, got text"},
        BadCatalogue{R"({"premiumCaseVipPoint": 5.5})", "premiumCaseVipPoint: expected integer, got number"},
        BadCatalogue{R"({"premiumCaseVipPoint": 3000000000})", "premiumCaseVipPoint: integer out of range"},
        BadCatalogue{R"({"premiumCaseVipPoint": -2147483649})", "premiumCaseVipPoint: integer out of range"},
        BadCatalogue{R"({"coinPacks": {}})", "coinPacks: expected array, got object"},
        BadCatalogue{R"({"coinPacks": [{"sku": "a"}, 5]})", "coinPacks[1]: expected object, got number"},
        BadCatalogue{R"({"coinPacks": [{"sku": "a"}, {"sku": "b", "coins": "100"}]})",
                     "coinPacks[1].coins: expected integer, got text"},
        BadCatalogue{R"({"coinPacks": [{"id": "a"}]})", "coinPacks[0].id: unknown field"},
        BadCatalogue{R"({"ticketPacks": [{"sku": "a"}]})", "ticketPacks[0].sku: unknown field"},
        BadCatalogue{R"({"ticketPacks": [{"adFree": 1}]})", "ticketPacks[0].adFree: expected bool, got number"},
        BadCatalogue{R"({"ticketPacks": [{"price": null}]})", "ticketPacks[0].price: expected text, got null"}));

// The counterpart of the out-of-range rows: both ends of int32_t itself must be accepted
// unchanged.
TEST(StoreDataJson, ExtremeIntegersFit) {
    StoreData store;
    std::string error;
    ASSERT_TRUE(StoreData::fromJson(nlohmann::json::parse(R"({"coinPacks": [{"coins": 2147483647, "discount": -2147483648}]})"),
                                    store, error))
        << error;
    EXPECT_EQ(store.coinPacks[0].coins, 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would
    // only be applied to the literal afterwards.
    EXPECT_EQ(store.coinPacks[0].discount, -2147483647 - 1);
}

}  // namespace
