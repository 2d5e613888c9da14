/*
 * Checks the game data loaded from the Data/ApplicationController and Data/RacingController
 * templates against rules of order, uniqueness and price. ContentTest loads the application object
 * anew for each test and reads it through app() and cars(), while ownership and coins come from
 * DataController over the fixture's empty store. The catalogue tests depend on list order: the
 * free bike stands first and later ones are compared with their predecessor. Several lookups are
 * compared by address, so they must return the element in the loaded data and not a copy.
 * ContentCrossTest loads both templates to compare one with the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "shell/ApplicationController.h"
#include "core/DataControllerFixture.h"
#include "core/RacingController.h"
#include "platform/Log.h"
#include "platform/Scene.h"

namespace {

// The shipped application object: the bike catalogue, the store packs, the countries and the
// synced settings' starting values.
class ContentTest : public DataControllerFixture {
protected:
    // The fixture's SetUp must run first, since it provides the empty store and resets
    // DataController before the template is created. A failed ASSERT here is fatal, so gtest skips
    // the test body and app_ is not dereferenced while null.
    void SetUp() override {
        DataControllerFixture::SetUp();
        engine::GameObject* go = engine::Instantiate("Data/ApplicationController");
        ASSERT_NE(go, nullptr) << "the template did not load";
        app_ = go->GetComponent<ApplicationController>();
        ASSERT_NE(app_, nullptr);
        app_->data().numberCars();
    }
    ApplicationController& app() { return *app_; }
    const std::vector<CarData>& cars() { return app_->data().cars; }

private:
    ApplicationController* app_ = nullptr;
};

// Sums the five stat fields. The stats are compared one by one with >=, which lets two neighbours
// tie, so the strict > on this sum is what demands that at least one stat rises.
float basePR(const CarData& c) { return c.acceleration + c.braking + c.handling + c.maxSpeed + c.nitro; }

TEST_F(ContentTest, TheCatalogueHasAtLeastTwelveBikesWithUniqueModels) {
    ASSERT_GE(cars().size(), 12u);
    std::set<std::string> models;
    for (const auto& car : cars()) {
        EXPECT_FALSE(car.model.empty());
        // insert() reports false when the model is already in the set. Models must differ because
        // DataController builds its per-bike keys from them, so two bikes with one model would
        // share purchases and upgrades.
        EXPECT_TRUE(models.insert(car.model).second) << "duplicate model " << car.model;
    }
    EXPECT_EQ(ApplicationData::getCarWithModel(cars().back().model), &cars().back());
}

TEST_F(ContentTest, TheFirstBikeIsFreeAndTheFirstForSaleIsAffordableFromTheStartingBalance) {
    EXPECT_EQ(cars()[0].price, 0);
    EXPECT_TRUE(cars()[0].isPurchased());
    for (size_t i = 1; i < cars().size(); ++i) EXPECT_FALSE(cars()[i].isPurchased()) << cars()[i].model;
    EXPECT_LE(cars()[1].price, dc().coins());
    EXPECT_GT(cars()[2].price, dc().coins()) << "the third bike is something to save for";
    EXPECT_LE(cars().back().price, 1000000);
}

TEST_F(ContentTest, EachBikeCostsMoreAndRidesBetterThanTheOneBefore) {
    for (size_t i = 1; i < cars().size(); ++i) {
        const CarData& prev = cars()[i - 1];
        const CarData& car = cars()[i];
        SCOPED_TRACE(car.model);
        EXPECT_GT(car.price, prev.price);
        EXPECT_GE(car.maxSpeed, prev.maxSpeed);
        EXPECT_GE(car.braking, prev.braking);
        EXPECT_GE(car.handling, prev.handling);
        EXPECT_GE(car.acceleration, prev.acceleration);
        EXPECT_GE(car.nitro, prev.nitro);
        EXPECT_GT(basePR(car), basePR(prev));
        EXPECT_GT(car.maxPR(), prev.maxPR());
        EXPECT_GT(car.currentPR(), prev.currentPR());
    }
    // The free bike upgrades for free, so the first bike for sale must beat it fully upgraded.
    EXPECT_GT(cars()[1].currentPR(), cars()[0].maxPR());
}

TEST_F(ContentTest, EveryBikeIsRideable) {
    for (const auto& car : cars()) {
        SCOPED_TRACE(car.model);
        EXPECT_GE(car.maxEngineGear, 1);
        EXPECT_GT(car.maxSpeed, 0);
        EXPECT_GT(car.braking, 0);
        EXPECT_GT(car.handling, 0);
        EXPECT_GT(car.acceleration, 0);
        EXPECT_GT(car.nitro, 0) << "the front lift needs nitro";
        EXPECT_GT(car.size.x, 0);
        EXPECT_GT(car.size.y, car.size.x);
        EXPECT_FALSE(car.engineSoundID.empty());
        for (int32_t m : {car.maxSpeedMaxUpgrades, car.brakingMaxUpgrades, car.handlingMaxUpgrades,
                          car.accelerationMaxUpgrades, car.nitroMaxUpgrades})
            EXPECT_GE(m, 1);
        for (int32_t p : {car.upgradeMaxSpeedPrice(), car.upgradeBrakingPrice(), car.upgradeHandlingPrice(),
                          car.upgradeAccelerationPrice(), car.upgradeNitroPrice()}) {
            // Zero passes as well, which the free bike needs: 0 % 100 is 0, while a price of 1250
            // would leave 50 and fail. The next check then demands more than zero for bikes that
            // cost something.
            EXPECT_EQ(p % 100, 0);
            if (car.price > 0) EXPECT_GT(p, 0);
        }
    }
}

// Works for item types with a price and an index that isGarageItemPurchased() accepts. The size
// check is fatal, so it ends this helper before items[0] is read from an empty list, and the trace
// adds the model and kind to a failure.
template <typename Item>
void expectFirstFreeRestPriced(const std::vector<Item>& items, const std::string& model, const char* kind) {
    SCOPED_TRACE(model + " " + kind);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].price, 0);
    EXPECT_TRUE(DataController::instance()->isGarageItemPurchased(model, items[0]));
    for (size_t i = 0; i < items.size(); ++i) {
        // Ownership is stored by index and index 0 counts as owned unbought, so an item whose
        // index differs from its place in the list would be given away or confused with another.
        EXPECT_EQ(items[i].index, static_cast<int32_t>(i));
        if (i > 0) {
            EXPECT_GT(items[i].price, 0);
            EXPECT_FALSE(DataController::instance()->isGarageItemPurchased(model, items[i]));
        }
    }
}

TEST_F(ContentTest, EveryBikeOffersPaintsDecalsAndTyresWithTheFirstOfEachFree) {
    for (const auto& car : cars()) {
        expectFirstFreeRestPriced(car.availableColors, car.model, "paints");
        expectFirstFreeRestPriced(car.availableDecals, car.model, "decals");
        expectFirstFreeRestPriced(car.availableTires, car.model, "tyres");
        EXPECT_TRUE(car.availableDecals[0].isNone()) << car.model << " comes without a decal";
        // With nothing stored the selection falls back to index 0, and the pointer must lead into
        // this car's own list.
        EXPECT_EQ(car.lastSelectedColor(), &car.availableColors[0]);
        EXPECT_EQ(car.lastSelectedDecal(), &car.availableDecals[0]);
        EXPECT_EQ(car.lastSelectedTire(), &car.availableTires[0]);
    }
}

TEST_F(ContentTest, EveryDecalHasItsPictureAndIcon) {
    for (const auto& car : cars())
        for (const auto& decal : car.availableDecals) {
            // The entry for no decal has no picture to look for.
            if (decal.isNone()) continue;
            EXPECT_TRUE(engine::Resources::exists(decal.decalPath())) << car.model << ": " << decal.decalPath();
            EXPECT_TRUE(engine::Resources::exists(decal.iconPath())) << car.model << ": " << decal.iconPath();
        }
}

TEST_F(ContentTest, TheStoreSellsCoinPacksSc002ToSc006AndTicketPacksSc007ToSc010) {
    StoreData& store = app().data().storedata;
    // Starts at 0, so the first pack must hold more than nothing and each later one more than the
    // pack before; the order of the ids in the loop is part of the check.
    int32_t coins = 0;
    for (const char* id : {"sc002", "sc003", "sc004", "sc005", "sc006"}) {
        CoinPackData* pack = store.getCoinPackWithID(id);
        ASSERT_NE(pack, nullptr) << id;
        EXPECT_GT(pack->coins, coins) << id;
        coins = pack->coins;
        EXPECT_FALSE(pack->price.empty()) << id;
        EXPECT_GT(pack->vipPoint, 0) << id;
        EXPECT_GE(pack->discount, 0) << id;
        EXPECT_EQ(store.getTicketPackWithID(id), nullptr) << id;
    }
    int32_t tickets = 0;
    for (const char* id : {"sc007", "sc008", "sc009", "sc010"}) {
        TicketPackData* pack = store.getTicketPackWithID(id);
        ASSERT_NE(pack, nullptr) << id;
        EXPECT_GT(pack->ticket, tickets) << id;
        tickets = pack->ticket;
        EXPECT_FALSE(pack->price.empty()) << id;
        EXPECT_GT(pack->vipPoint, 0) << id;
        EXPECT_EQ(store.getCoinPackWithID(id), nullptr) << id;
    }
    // Five ids were found above with strictly rising amounts, hence five different packs, so a
    // size of 5 leaves no room for an extra one. The ticket packs are counted the same way.
    EXPECT_EQ(store.coinPacks.size(), 5u);
    EXPECT_EQ(store.ticketPacks.size(), 4u);
    EXPECT_GT(store.premiumCaseVipPoint, 0);
}

bool isCountryCode(const std::string& code) {
    // The length is tested first so that code[1] is read only when it exists. The casts matter
    // because std::isupper is undefined for negative char values. "US" passes, "us" and "USA" do
    // not.
    return code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
           std::isupper(static_cast<unsigned char>(code[1]));
}

TEST_F(ContentTest, CountriesHaveUniqueCodesAndFlags) {
    ASSERT_GE(app().data().countries.size(), 20u);
    std::set<std::string> codes;
    for (const auto& country : app().data().countries) {
        SCOPED_TRACE(country.name);
        EXPECT_FALSE(country.name.empty());
        EXPECT_TRUE(isCountryCode(country.code)) << country.code;
        EXPECT_TRUE(codes.insert(country.code).second) << "duplicate code " << country.code;
        EXPECT_TRUE(engine::Resources::exists(country.flag)) << country.flag;
        // The lookup must lead back to this very element, which cannot hold for both of two
        // countries that share a code.
        EXPECT_EQ(app().data().getCountryFromCode(country.code), &country);
    }
}

TEST_F(ContentTest, TheSyncedSettingsStartFromSoundValues) {
    const SyncedData& s = app().data().syncedData;
    for (int i = 1; i <= 11; ++i) {
        char id[8];
        // Pads to three digits, so 1 gives sc001 and 11 gives sc011; five characters and the
        // terminator fit in the buffer.
        std::snprintf(id, sizeof id, "sc%03d", i);
        EXPECT_NE(std::find(s.skus.begin(), s.skus.end(), id), s.skus.end()) << id;
    }
    // The lobby takes the room at the map's LevelType value.
    ASSERT_GE(s.gameTypes.size(), 4u);
    for (int32_t level = 0; level < 4; ++level) {
        EXPECT_EQ(static_cast<int32_t>(s.gameTypes[static_cast<size_t>(level)].Level), level);
        EXPECT_GT(s.gameTypes[static_cast<size_t>(level)].Bet, 0);
        EXPECT_GT(s.gameTypes[static_cast<size_t>(level)].TargetDistance, 0);
    }
    EXPECT_EQ(ApplicationData::getCarWithModel(s.starterPack.carModel)->model, s.starterPack.carModel);
    EXPECT_GT(s.starterPack.duration, 0);
    EXPECT_NE(app().data().getCountryFromCode(s.countryCode), nullptr);
    EXPECT_GE(s.versionCode, 1);
    EXPECT_GT(s.interstitialsMinInterval, 0);
    for (int32_t interval : {s.ABinterstitialsMinInterval_1, s.ABinterstitialsMinInterval_2,
                             s.ABinterstitialsMinInterval_3, s.ABinterstitialsMinInterval_4})
        EXPECT_GT(interval, 0);
    EXPECT_TRUE(s.isWatchAndEarnEnable);
    EXPECT_TRUE(s.isWatchAndMultiplyEnable);
    EXPECT_EQ(s.watchAndEarnReward, 500);
    for (const auto& offer : s.freeOffers) EXPECT_GT(offer.coins, 0);
}

}  // namespace

namespace {
class ContentCrossTest : public DataControllerFixture {};

// The VIP thresholds ride with the application object, and every career racer's bike is one
// the catalogue sells.
TEST_F(ContentCrossTest, VipThresholdsClimbAndRacerBikesExist) {
    engine::GameObject* app = engine::Instantiate("Data/ApplicationController");
    ASSERT_NE(app, nullptr);
    auto* data = app->GetComponent<DataController>();
    ASSERT_NE(data, nullptr);
    // Each threshold is compared with the one before, hence the start at 1. Together with the
    // check that the first is above zero, this makes all of them positive.
    for (size_t i = 1; i < data->vipLevelPoints.size(); ++i)
        EXPECT_GT(data->vipLevelPoints[i], data->vipLevelPoints[i - 1]);
    EXPECT_GT(data->vipLevelPoints[0], 0);

    engine::GameObject* races = engine::Instantiate("Data/RacingController");
    ASSERT_NE(races, nullptr);
    auto* catalogue = app->GetComponent<ApplicationController>();
    std::set<std::string> models;
    for (const auto& c : catalogue->data().cars) models.insert(c.model);
    for (const auto& racer : races->GetComponent<RacingController>()->racers)
        EXPECT_TRUE(models.count(racer.vehicleName)) << racer.vehicleName;
}
}  // namespace
