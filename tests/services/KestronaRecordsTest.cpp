/*
 * Feeds JSON text to FromJson and checks the records it fills, from flat purchases to nested
 * quests, Base64 snapshots and lists. A successful read replaces the record, so some tests reuse
 * one variable to show that old values do not survive. A failed read returns false, logs a single
 * line and leaves the record as it was, which is why records are seeded with marker values before
 * bad text is tried. TryFromJson refuses the same text but reports through a string instead of the
 * log.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "services/KestronaRecords.h"
#include "support/EngineFixture.h"

using namespace KestronaTools;

namespace {

class KestronaRecordsTest : public testsupport::EngineFixture {};

TEST_F(KestronaRecordsTest, PurchaseWithOnlyProductIdKeepsEveryOtherFieldEmpty) {
    Purchase p;
    ASSERT_TRUE(FromJson(R"({"productId":"x"})", p));
    EXPECT_EQ(p.productId, "x");
    EXPECT_EQ(p.purchaseTime, 0);
    // A missing state reads as Purchased, so callers cannot tell an absent purchaseState from one
    // that was sent with that value.
    EXPECT_EQ(p.purchaseState, PurchaseState::Purchased);
    for (const std::string* text : {&p.packageName, &p.orderId, &p.developerPayload, &p.type, &p.purchaseToken,
                                    &p.signature, &p.originalJson})
        EXPECT_TRUE(text->empty());
}

// The text ends with a "ProductId" key and an unknown "extra" array. A reader that ignored case
// would overwrite "sc002" with "wrong case", and a strict one would refuse the array.
TEST_F(KestronaRecordsTest, PurchaseReadsEveryFieldByItsExactName) {
    Purchase p;
    ASSERT_TRUE(FromJson(R"({"packageName":"com.a","orderId":"GPA.1","productId":"sc002","developerPayload":"consume",
        "type":"inapp","purchaseTime":1767225600123,"purchaseState":2,"purchaseToken":"tok","signature":"sig",
        "originalJson":"{\"a\":1}","ProductId":"wrong case","extra":[1,2]})",
                         p));
    EXPECT_EQ(p.packageName, "com.a");
    EXPECT_EQ(p.orderId, "GPA.1");
    EXPECT_EQ(p.productId, "sc002");  // "ProductId" is another key
    EXPECT_EQ(p.developerPayload, "consume");
    EXPECT_EQ(p.type, "inapp");
    EXPECT_EQ(p.purchaseTime, 1767225600123);
    EXPECT_EQ(p.purchaseState, PurchaseState::Refunded);
    EXPECT_EQ(p.purchaseToken, "tok");
    EXPECT_EQ(p.signature, "sig");
    EXPECT_EQ(p.originalJson, "{\"a\":1}");
}

// A null counts as an absent key for both text and numbers, so it gives "" and 0 instead of a type
// error.
TEST_F(KestronaRecordsTest, KeysDifferingOnlyInCaseAreIgnoredAndNullIsEmpty) {
    SkuInfo s;
    ASSERT_TRUE(FromJson(R"({"Title":"T","PRICE":"1","title":null,"price_amount_micros":null})", s));
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.price, "");
    EXPECT_EQ(s.price_amount_micros, 0);
}

// When ok is false the value is only filler; the test then expects the seeded number instead.
struct Int64Case {
    const char* literal;
    bool ok;
    int64_t value;
};
// Both ends of the signed 64-bit range are accepted and one past the maximum is refused.
// 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits anywhere. 1e3 is refused
// although it equals 1000, because a number written with an exponent is not read as an integer.
constexpr Int64Case kInt64Cases[] = {
    {"0", true, 0},
    {"1990000", true, 1990000},
    {"9223372036854775807", true, std::numeric_limits<int64_t>::max()},
    {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
    {"4294967296", true, 4294967296},
    {"9223372036854775808", false, 0},
    {"18446744073709551616", false, 0},
    {"1.5", false, 0},
    {"1e3", false, 0},
    {"\"1990000\"", false, 0},
    {"true", false, 0},
};

TEST_F(KestronaRecordsTest, SixtyFourBitFieldsTakeTheWholeRangeAndNothingElse) {
    for (const auto& c : kInt64Cases) {
        SCOPED_TRACE(c.literal);
        SkuInfo s;
        // 77 appears in no row, so finding it afterwards proves that the failed read did not write
        // to the field. A seed of 0 would look the same as a field that had been reset.
        s.price_amount_micros = 77;
        // The literal is pasted in without quotes, so only the row that carries its own quotes
        // becomes JSON text.
        bool ok = FromJson(std::string(R"({"productId":"sc003","price_amount_micros":)") + c.literal + "}", s);
        ASSERT_EQ(ok, c.ok);
        EXPECT_EQ(s.price_amount_micros, c.ok ? c.value : 77);
    }
}

struct StateCase {
    const char* literal;
    bool ok;
    int32_t state;
};
// 9 and -1 are accepted although 9 has no name in the enum: the limit is the 32-bit range, not the
// list of known states. 2147483648 is one past that range and fails.
constexpr StateCase kStateCases[] = {
    {"3", true, 3},  {"0", true, 0},  {"9", true, 9},          {"-1", true, -1},
    {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"\"3\"", false, 0},
};

TEST_F(KestronaRecordsTest, QuestStateIsAPlain32BitNumberReadAsItsEnum) {
    for (const auto& c : kStateCases) {
        SCOPED_TRACE(c.literal);
        Quest q;
        ASSERT_EQ(FromJson(std::string(R"({"questId":"q1","state":)") + c.literal + "}", q), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(q.state, c.state);
        EXPECT_EQ(static_cast<int32_t>(q.stateEnum()), c.state);
    }
    Quest q;
    ASSERT_TRUE(FromJson(R"({"state":3})", q));
    EXPECT_EQ(q.stateEnum(), QuestState::Completed);
    EXPECT_EQ(enumName(q.stateEnum()), "Completed");
    // A state without a name is still printable: enumName falls back to the decimal digits, here
    // "9".
    ASSERT_TRUE(FromJson(R"({"state":9})", q));
    EXPECT_EQ(enumName(q.stateEnum()), "9");
}

TEST_F(KestronaRecordsTest, NestedRecordsAreReadOrLeftAsNothing) {
    Quest q;
    ASSERT_TRUE(FromJson(R"({"questId":"q1","startTimestamp":-5,"expirationTimestamp":8000000000000,
        "acceptedTimestamp":1,"currentMilestone":{"questMilestoneId":"m1","questId":"q1","eventId":"e",
        "state":1,"currentCount":4,"targetCount":10000000000,"rewardData":"{\"coins\":500}"}})",
                         q));
    EXPECT_EQ(q.startTimestamp, -5);
    EXPECT_EQ(q.expirationTimestamp, 8000000000000);
    ASSERT_TRUE(q.currentMilestone.has_value());
    EXPECT_EQ(q.currentMilestone->questMilestoneId, "m1");
    EXPECT_EQ(q.currentMilestone->stateEnum(), QuestMilestoneState::CompletedNotClaimed);
    // Ten billion does not fit in 32 bits, so the counts need the wide type just as the timestamps
    // do.
    EXPECT_EQ(q.currentMilestone->targetCount, 10000000000);
    EXPECT_EQ(q.currentMilestone->rewardData, "{\"coins\":500}");

    // q still holds the milestone from the first read. Its absence afterwards shows that a key
    // missing from new text clears the old nested record.
    ASSERT_TRUE(FromJson(R"({"questId":"q2"})", q));
    EXPECT_FALSE(q.currentMilestone.has_value());

    PlayerInfo info;
    ASSERT_TRUE(FromJson(R"({"name":"Ayla","playerId":"p-7","avatarUrl":"https://img/a.png",
        "currentExperiencePoints":123456789012,"currentLevel":{"level":12,"minExperiencePoints":1000,
        "maxExperiencePoints":5000000000}})",
                         info));
    EXPECT_EQ(info.name, "Ayla");
    EXPECT_EQ(info.playerId, "p-7");
    EXPECT_EQ(info.avatarUrl, "https://img/a.png");
    EXPECT_EQ(info.currentExperiencePoints, 123456789012);
    ASSERT_TRUE(info.currentLevel.has_value());
    EXPECT_EQ(info.currentLevel->level, 12);
    EXPECT_EQ(info.currentLevel->maxExperiencePoints, 5000000000);
    EXPECT_FALSE(info.nextLevel.has_value());
}

TEST_F(KestronaRecordsTest, SnapshotDataIsBase64) {
    Snapshot s;
    ASSERT_TRUE(FromJson(R"({"Metadata":{"Name":"File-1-2","Description":"d","LastModifiedTimestamp":"99"},
        "Data":"AP8Q"})",
                         s));
    ASSERT_EQ(s.Data.size(), 3u);
    // The four characters stand for the 6-bit values 0, 15, 60 and 16. Joined, they make 24 bits,
    // which split into the bytes 00, FF and 10.
    EXPECT_EQ(s.Data, (std::vector<uint8_t>{0x00, 0xFF, 0x10}));
    ASSERT_TRUE(s.Metadata.has_value());
    EXPECT_EQ(s.Metadata->Name, "File-1-2");
    EXPECT_EQ(s.Metadata->LastModifiedTimestamp, "99");

    // Empty text is valid Base64 for zero bytes, so this read succeeds and also drops the three
    // bytes and the Metadata read before.
    ASSERT_TRUE(FromJson(R"({"Data":""})", s));
    EXPECT_TRUE(s.Data.empty());
    EXPECT_FALSE(s.Metadata.has_value());
}

TEST_F(KestronaRecordsTest, GiftListsAndInventoryResultsReadInOrder) {
    std::vector<GiftRequest> gifts;
    ASSERT_TRUE(FromJson(R"([{"ID":"g1","Type":0,"PayLoad":"coins:100","SenderName":"Bo","SenderIconURI":"u1"},
        {"ID":"g2","Type":1}])",
                         gifts));
    ASSERT_EQ(gifts.size(), 2u);
    EXPECT_EQ(gifts[0].ID, "g1");
    EXPECT_EQ(gifts[0].Type, GiftRequestType::GIFT);
    EXPECT_EQ(gifts[0].PayLoad, "coins:100");
    EXPECT_EQ(gifts[0].SenderName, "Bo");
    EXPECT_EQ(gifts[0].SenderIconURI, "u1");
    EXPECT_EQ(gifts[1].Type, GiftRequestType::WISH);

    QueryInventoryResult r;
    ASSERT_TRUE(FromJson(R"({"purchases":[{"productId":"sc011"}],"skus":[{"productId":"sc002","title":"Coins",
        "price":"$0.99","price_currency_code":"USD","price_amount_micros":990000},{"productId":"sc003"}]})",
                         r));
    ASSERT_EQ(r.purchases.size(), 1u);
    EXPECT_EQ(r.purchases[0].productId, "sc011");
    ASSERT_EQ(r.skus.size(), 2u);
    EXPECT_EQ(r.skus[0].price_amount_micros, 990000);
    EXPECT_EQ(r.skus[0].price_currency_code, "USD");
    EXPECT_EQ(r.skus[1].productId, "sc003");

    // An empty object is a valid result with two empty lists; the purchases and skus from the
    // previous read must not remain.
    ASSERT_TRUE(FromJson("{}", r));
    EXPECT_TRUE(r.purchases.empty());
    EXPECT_TRUE(r.skus.empty());
}

// Selects the record type a bad text is read into, since FromJson takes its target type from the
// output argument.
enum class Kind { Purchase, Snapshot, Quest, Gifts, Inventory, Player };
struct BadCase {
    Kind kind;
    const char* text;
};
// Covers broken syntax, a wrong root type, wrong field types, numbers beyond 32 bits, invalid
// UTF-8 and bad Base64. The \xff row is an ordinary literal because a raw string would keep the
// backslash as text. In the gift rows one bad element is enough to refuse the list, even after a
// good one.
const BadCase kBadCases[] = {
    {Kind::Purchase, ""},
    {Kind::Purchase, "{"},
    {Kind::Purchase, "not json"},
    {Kind::Purchase, "[]"},
    {Kind::Purchase, "null"},
    {Kind::Purchase, "\"text\""},
    {Kind::Purchase, R"({"productId":"x"} trailing)"},
    {Kind::Purchase, R"({"productId":5})"},
    {Kind::Purchase, R"({"purchaseTime":"5"})"},
    {Kind::Purchase, R"({"purchaseState":2147483648})"},
    {Kind::Purchase, R"({"purchaseState":"Purchased"})"},
    {Kind::Purchase, "{\"productId\":\"\xff\"}"},
    {Kind::Snapshot, R"({"Data":"AAA"})"},
    {Kind::Snapshot, R"({"Data":"AB=C"})"},
    {Kind::Snapshot, R"({"Data":"****"})"},
    {Kind::Snapshot, R"({"Data":[1,2,3]})"},
    {Kind::Snapshot, R"({"Metadata":"File-1"})"},
    {Kind::Quest, R"({"currentMilestone":[]})"},
    {Kind::Quest, R"({"currentMilestone":{"currentCount":"4"}})"},
    {Kind::Gifts, R"({"ID":"g1"})"},
    {Kind::Gifts, R"([{"ID":1}])"},
    {Kind::Gifts, R"([{"ID":"g1"},5])"},
    {Kind::Inventory, R"({"purchases":{}})"},
    {Kind::Inventory, R"({"skus":[{"price_amount_micros":"990000"}]})"},
    {Kind::Player, R"({"nextLevel":{"level":4294967296}})"},
};

template <class T>
void expectRejectedUntouched(const char* text, T sentinel) {
    T out = sentinel;
    // The count is taken before the read because the log keeps lines from earlier cases; only the
    // growth of one belongs to this text.
    size_t before = engine::Debug::lines().size();
    EXPECT_FALSE(FromJson(text, out));
    EXPECT_EQ(engine::Debug::lines().size(), before + 1);
    EXPECT_TRUE(engine::Debug::contains("KestronaTools: "));
    std::string error;
    EXPECT_FALSE(TryFromJson(text, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(engine::Debug::lines().size(), before + 1) << "TryFromJson writes no log";
    // The branch is discarded at compile time for a type without productId, so the template still
    // builds for such records.
    if constexpr (requires { out.productId; }) EXPECT_EQ(out.productId, sentinel.productId);
}

TEST_F(KestronaRecordsTest, MalformedTextFailsWithOneLineAndLeavesTheRecord) {
    Purchase purchase;
    purchase.productId = "kept";
    Snapshot snapshot;
    snapshot.Data = {1, 2};
    Quest quest;
    quest.questId = "kept";
    // One default gift, and two skus below, give each list a size that neither an emptied list nor
    // a partly filled one would match by accident.
    std::vector<GiftRequest> gifts(1);
    QueryInventoryResult inventory;
    inventory.skus.resize(2);
    PlayerInfo player;
    player.name = "kept";
    for (const auto& c : kBadCases) {
        SCOPED_TRACE(c.text);
        switch (c.kind) {
            case Kind::Purchase: expectRejectedUntouched(c.text, purchase); break;
            case Kind::Snapshot: {
                // Each case works on a copy, so a read that did change the record could not affect
                // the cases after it.
                Snapshot out = snapshot;
                EXPECT_FALSE(FromJson(c.text, out));
                EXPECT_EQ(out.Data, snapshot.Data);
                break;
            }
            case Kind::Quest: expectRejectedUntouched(c.text, quest); break;
            case Kind::Gifts: {
                auto out = gifts;
                EXPECT_FALSE(FromJson(c.text, out));
                EXPECT_EQ(out.size(), 1u);
                break;
            }
            case Kind::Inventory: {
                auto out = inventory;
                EXPECT_FALSE(FromJson(c.text, out));
                EXPECT_EQ(out.skus.size(), 2u);
                break;
            }
            case Kind::Player: {
                auto out = player;
                EXPECT_FALSE(FromJson(c.text, out));
                EXPECT_EQ(out.name, "kept");
                break;
            }
        }
    }
    // Each row calls FromJson once and TryFromJson adds nothing, so the total equals the number of
    // rows. A log line with this prefix from anywhere else in the test would break the sum.
    EXPECT_EQ(engine::Debug::count("KestronaTools: "), std::size(kBadCases) * 1);
}

TEST_F(KestronaRecordsTest, FailureLineNamesTheTypeAndTheField) {
    Snapshot s;
    EXPECT_FALSE(FromJson(R"({"Data":"AAA"})", s));
    EXPECT_TRUE(engine::Debug::contains("KestronaTools: Snapshot not read: Data: not valid Base64"));
    Quest q;
    EXPECT_FALSE(FromJson(R"({"currentMilestone":{"currentCount":"4"}})", q));
    // A nested field is reported by its path, with dots between the levels, followed by the
    // expected and the actual type.
    EXPECT_TRUE(engine::Debug::contains("currentMilestone.currentCount: expected integer, got text"));
    std::vector<GiftRequest> gifts;
    EXPECT_FALSE(FromJson(R"([{"ID":"g1"},5])", gifts));
    // List positions count from zero: the 5 is the second element and is reported as [1].
    EXPECT_TRUE(engine::Debug::contains("list of GiftRequest not read: [1]: expected object, got integer"));
}

}  // namespace
