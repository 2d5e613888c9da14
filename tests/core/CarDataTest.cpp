/*
 * Checks a bike's record: upgrade prices, statistics and ratings, stored levels, ownership, chosen
 * paint, decal and tyre, and the snapshot taken for a race. The record holds base values, while
 * the player's progress lives in preferences under a key prefix followed by the bike's model. The
 * tests therefore write preferences, directly or through the record, and read the derived values
 * back. The five statistics share the same tables of cases, and small switch functions lead from a
 * statistic to its own key, fields and methods.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/CarData.h"
#include "core/DataController.h"
#include "core/DataControllerFixture.h"
#include "platform/Log.h"

namespace {

enum class Stat { MaxSpeed, Braking, Handling, Acceleration, Nitro };

// The prefixes do not follow the statistic names: braking is stored as carBrakingSpeed_ and
// handling as carStrafeSpeed_. They must equal what the record reads and writes, or a level stored
// here would have no effect.
const char* levelKey(Stat s) {
    switch (s) {
        case Stat::MaxSpeed: return "carMaxSpeed_";
        case Stat::Braking: return "carBrakingSpeed_";
        case Stat::Handling: return "carStrafeSpeed_";
        case Stat::Acceleration: return "carAcceleration_";
        case Stat::Nitro: return "carNitro_";
    }
    // Reached only by a value outside the enum. With no default case above, compilers can warn
    // when a new statistic has no key.
    return "";
}

class CarDataTest : public DataControllerFixture {
protected:
    // Everything but the model and price stays at the record's defaults. The default price of 0
    // makes it a free bike, so ownership tests must pass a price.
    static CarData bike(const std::string& model, int32_t price = 0) {
        CarData car;
        car.model = model;
        car.price = price;
        return car;
    }
    // Writes the preference directly, so a test can start at any level without calling the
    // increase operations that often.
    static void storeLevel(const CarData& car, Stat s, int32_t level) {
        prefs().setInt(levelKey(s) + car.model, level);
    }
};

// ---- Upgrade prices

struct PriceCase {
    Stat stat;
    int32_t price;
    int32_t level;
    int32_t expected;
};

int32_t priceOf(const CarData& car, Stat s) {
    switch (s) {
        case Stat::MaxSpeed: return car.upgradeMaxSpeedPrice();
        case Stat::Braking: return car.upgradeBrakingPrice();
        case Stat::Handling: return car.upgradeHandlingPrice();
        case Stat::Acceleration: return car.upgradeAccelerationPrice();
        case Stat::Nitro: return car.upgradeNitroPrice();
    }
    // No expected price is negative, so a statistic without a case would show up as a mismatch.
    return -1;
}

TEST_F(CarDataTest, UpgradePricesFollowTheStoredLevelInSinglePrecision) {
    // For top speed the price is the bike's price / 33 plus the level times price / 70, cut down
    // to a full hundred: 25000 at level 1 is 757.58 + 357.14 = 1114.72, so 1100. The statistics
    // have differing rates, as the level 0 prices for 25000 show. Float matters at the edges:
    // 113297 at level 9 is 17999.9996 exactly, which the nearest float turns into 18000, whereas
    // double would give 17900.
    const PriceCase cases[] = {
        // The worked example: 303.03 at level 0, 303.03 + 428.57 at level 3, 333.33 for nitro.
        {Stat::MaxSpeed, 10000, 0, 300},
        {Stat::MaxSpeed, 10000, 3, 700},
        {Stat::Nitro, 10000, 0, 300},
        {Stat::MaxSpeed, 25000, 0, 700},
        {Stat::Acceleration, 25000, 0, 700},
        {Stat::Handling, 25000, 0, 500},
        {Stat::Braking, 25000, 0, 500},
        {Stat::Nitro, 25000, 0, 800},
        {Stat::MaxSpeed, 25000, 1, 1100},
        {Stat::Acceleration, 25000, 2, 1300},
        {Stat::Handling, 25000, 2, 1000},
        {Stat::Braking, 25000, 2, 1000},
        {Stat::Nitro, 25000, 1, 1300},
        {Stat::MaxSpeed, 400000, 9, 63500},
        {Stat::Nitro, 400000, 9, 85300},
        // Single precision lands on the next hundred where exact (or double) arithmetic does not.
        {Stat::MaxSpeed, 113297, 9, 18000},
        {Stat::MaxSpeed, 160099, 4, 14000},
        {Stat::Acceleration, 159823, 14, 34400},
        {Stat::Handling, 253481, 14, 44500},
        // A free bike upgrades for free at any level.
        {Stat::MaxSpeed, 0, 0, 0},
        {Stat::Braking, 0, 7, 0},
        {Stat::Handling, 0, 3, 0},
        {Stat::Acceleration, 0, 12, 0},
        {Stat::Nitro, 0, 5, 0},
    };
    for (const auto& c : cases) {
        CarData car = bike("priced", c.price);
        storeLevel(car, c.stat, c.level);
        EXPECT_EQ(priceOf(car, c.stat), c.expected)
            << "stat " << static_cast<int>(c.stat) << ", price " << c.price << ", level " << c.level;
        // The cut to hundreds must hold for each row, whatever the expected value says.
        EXPECT_EQ(priceOf(car, c.stat) % 100, 0);
    }
}

TEST_F(CarDataTest, UpgradePricesGrowLinearlyWithTheLevel) {
    CarData car = bike("linear", 70000);
    // Below any possible price, so the growth check also holds at level 0.
    int32_t previous = -1;
    for (int32_t level = 0; level <= 10; ++level) {
        // The same bike is kept while its stored level changes, which shows that the price is
        // worked out from the preference at each call. At level 0 it is 2121.2, cut to 2100.
        storeLevel(car, Stat::MaxSpeed, level);
        // 70000 / 33 + L × 1000: the per-level step is exactly 1000.
        EXPECT_EQ(car.upgradeMaxSpeedPrice(), 2100 + level * 1000) << "level " << level;
        EXPECT_GT(car.upgradeMaxSpeedPrice(), previous);
        previous = car.upgradeMaxSpeedPrice();
    }
}

// ---- Statistics

struct StatCase {
    Stat stat;
    float base;
    int32_t level;
    int32_t maxLevel;
    // The three results per row: the value at the stored level, the value one level further, and
    // the value at maxLevel.
    float upgraded;
    float next;
    float max;
};

// Base value and highest level are set together because the full value needs both.
void setBase(CarData& car, Stat s, float base, int32_t maxLevel) {
    switch (s) {
        case Stat::MaxSpeed: car.maxSpeed = base; car.maxSpeedMaxUpgrades = maxLevel; break;
        case Stat::Braking: car.braking = base; car.brakingMaxUpgrades = maxLevel; break;
        case Stat::Handling: car.handling = base; car.handlingMaxUpgrades = maxLevel; break;
        case Stat::Acceleration: car.acceleration = base; car.accelerationMaxUpgrades = maxLevel; break;
        case Stat::Nitro: car.nitro = base; car.nitroMaxUpgrades = maxLevel; break;
    }
}

struct StatValues {
    float upgraded, next, max;
};
// Reads all three values through the statistic's own methods, so that one loop can check every
// kind.
StatValues valuesOf(const CarData& car, Stat s) {
    switch (s) {
        case Stat::MaxSpeed: return {car.upgradedMaxSpeed(), car.nextUpgradedMaxSpeed(), car.maxUpgradedMaxSpeed()};
        case Stat::Braking: return {car.upgradedBraking(), car.nextUpgradedBraking(), car.maxUpgradedBraking()};
        case Stat::Handling: return {car.upgradedHandling(), car.nextUpgradedHandling(), car.maxUpgradedHandling()};
        case Stat::Acceleration:
            return {car.upgradedAcceleration(), car.nextUpgradedAcceleration(), car.maxUpgradedAcceleration()};
        case Stat::Nitro: return {car.upgradedNitro(), car.nextUpgradedNitro(), car.maxUpgradedNitro()};
    }
    return {};
}

TEST_F(CarDataTest, UpgradedNextAndFullStatistics) {
    // Braking and handling gain 7.5 per level and acceleration gains 3. Braking 60 at level 3 of 5
    // is 82.5 now, 90 next and 97.5 in full. The next value is not capped: nitro 0 at level 0 of 0
    // shows 1 as next although the full value is 0. For top speed 100 at level 10, 10 × 4.96 gives
    // 149.6 now, but 10 × 4.8 gives 148 in full.
    const StatCase cases[] = {
        // Top speed gains 0.031 × 160 per stored level, but 0.03 × 160 in the next and full values.
        {Stat::MaxSpeed, 100, 10, 10, 149.6f, 152.8f, 148.0f},
        {Stat::MaxSpeed, 150, 0, 3, 150.0f, 154.8f, 164.4f},
        {Stat::MaxSpeed, 200, 3, 8, 214.88f, 219.2f, 238.4f},
        {Stat::Braking, 60, 3, 5, 82.5f, 90.0f, 97.5f},
        {Stat::Braking, 78, 0, 5, 78.0f, 85.5f, 115.5f},
        {Stat::Handling, 50, 0, 3, 50.0f, 57.5f, 72.5f},
        {Stat::Handling, 62, 4, 5, 92.0f, 99.5f, 99.5f},
        {Stat::Acceleration, 40, 5, 6, 55.0f, 58.0f, 58.0f},
        {Stat::Acceleration, 80, 1, 10, 83.0f, 86.0f, 110.0f},
        // Nitro gains one unit per level.
        {Stat::Nitro, 2, 2, 3, 4.0f, 5.0f, 5.0f},
        {Stat::Nitro, 0, 0, 0, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        CarData car = bike("stats");
        setBase(car, c.stat, c.base, c.maxLevel);
        // Rows share the model name, so each one overwrites the level that an earlier row stored
        // for the same statistic.
        storeLevel(car, c.stat, c.level);
        StatValues v = valuesOf(car, c.stat);
        SCOPED_TRACE("stat " + std::to_string(static_cast<int>(c.stat)) + ", level " + std::to_string(c.level));
        // Allows a few units in the last place. The exact order of the float operations is tested
        // separately below.
        EXPECT_FLOAT_EQ(v.upgraded, c.upgraded);
        EXPECT_FLOAT_EQ(v.next, c.next);
        EXPECT_FLOAT_EQ(v.max, c.max);
    }
}

TEST_F(CarDataTest, TopSpeedIsComputedInTheWrittenSinglePrecisionOrder) {
    // ((L × 160) × 0.031f) + base in floats gives the nearest floats to 149.6 and 214.88.
    EXPECT_EQ(CarData::upgradedStat(100, 10, 160, 0.031f), 149.6f);
    // Compared without tolerance on purpose: a different grouping of the factors or the use of
    // double could give a neighbouring float.
    EXPECT_EQ(CarData::upgradedStat(200, 3, 160, 0.031f), 214.88f);
}

TEST_F(CarDataTest, PerformanceRatingTruncatesTheSumOfTheFiveStatistics) {
    CarData car = bike("rated");
    car.acceleration = 80.4f;
    car.braking = 146;
    car.handling = 102;
    car.maxSpeed = 480;
    car.nitro = 4.5f;  // sums to 812.9
    // Cut, not rounded, as rounding would give 813. The two ratings agree because no level is
    // stored and no highest level is set.
    EXPECT_EQ(car.currentPR(), 812);
    EXPECT_EQ(car.maxPR(), 812);

    storeLevel(car, Stat::Braking, 2);   // +15
    storeLevel(car, Stat::Nitro, 1);     // +1
    // 812.9 + 15 + 1 = 828.9, cut to 828.
    EXPECT_EQ(car.currentPR(), 828);
}

TEST_F(CarDataTest, AtTheHighestTopSpeedLevelTheRatingExceedsTheMaximumRating) {
    CarData car = bike("over");
    car.maxSpeed = 100;
    car.maxSpeedMaxUpgrades = 10;
    storeLevel(car, Stat::MaxSpeed, 10);
    // The other statistics default to 0, so the rating is top speed alone. The stored level counts
    // 0.031 × 160 each and the maximum only 0.03 × 160, so code that divides one rating by the
    // other must expect more than 1.
    EXPECT_EQ(car.currentPR(), 149);  // 149.6
    EXPECT_EQ(car.maxPR(), 148);
}

// ---- Stored levels

struct IncreaseCase {
    // Pairs a statistic with its own increase and read methods, so that one loop can check that
    // both use the same key.
    Stat stat;
    std::function<void(CarData&)> increase;
    std::function<int32_t(const CarData&)> level;
};

TEST_F(CarDataTest, IncreaseOperationsStoreOneLevelMoreUnderTheBikesKey) {
    const IncreaseCase cases[] = {
        {Stat::MaxSpeed, [](CarData& c) { c.increaseMaxSpeedUpgradeLevel(); },
         [](const CarData& c) { return c.maxSpeedUpgradeLevel(); }},
        {Stat::Braking, [](CarData& c) { c.increaseBrakingUpgradeLevel(); },
         [](const CarData& c) { return c.brakingUpgradeLevel(); }},
        {Stat::Handling, [](CarData& c) { c.increaseHandlingUpgradeLevel(); },
         [](const CarData& c) { return c.handlingUpgradeLevel(); }},
        {Stat::Acceleration, [](CarData& c) { c.increaseAccelerationUpgradeLevel(); },
         [](const CarData& c) { return c.accelerationUpgradeLevel(); }},
        {Stat::Nitro, [](CarData& c) { c.increaseNitroUpgradeLevel(); },
         [](const CarData& c) { return c.nitroUpgradeLevel(); }},
    };
    for (const auto& c : cases) {
        CarData car = bike("levels");
        CarData other = bike("other");
        const std::string key = levelKey(c.stat) + car.model;
        SCOPED_TRACE(key);
        EXPECT_EQ(c.level(car), 0);
        // Asked after the level was read: reading a missing level gives 0 and must not create the
        // key.
        EXPECT_FALSE(prefs().hasKey(key));
        c.increase(car);
        EXPECT_EQ(prefs().getInt(key), 1);
        c.increase(car);
        EXPECT_EQ(c.level(car), 2);
        EXPECT_EQ(c.level(other), 0) << "levels belong to one model";
        // Clears all stored levels before the next statistic, which uses the same two models.
        prefs().deleteAll();
    }
}

TEST_F(CarDataTest, IncreasingDoesNotCheckTheMaximum) {
    CarData car = bike("capless");
    car.nitroMaxUpgrades = 1;
    // Three increases go through although the highest level is 1. The record does not enforce the
    // cap, so a caller that sells upgrades has to compare the levels first.
    for (int i = 0; i < 3; ++i) car.increaseNitroUpgradeLevel();
    EXPECT_EQ(car.nitroUpgradeLevel(), 3);
}

// ---- Ownership

TEST_F(CarDataTest, AFreeBikeIsOwnedWithoutAnyStoredFlag) {
    CarData car = bike("starter", 0);
    EXPECT_TRUE(car.isPurchased());
    // Ownership of a free bike follows from its price alone, and asking about it must not write a
    // flag.
    EXPECT_FALSE(prefs().hasKey("carPurchased_starter"));
}

TEST_F(CarDataTest, APricedBikeIsOwnedOnceBought) {
    CarData car = bike("dearer", 25000);
    EXPECT_FALSE(car.isPurchased());
    car.setIsPurchased(true);
    EXPECT_TRUE(prefs().getBool("carPurchased_dearer"));
    EXPECT_TRUE(car.isPurchased());
    // The flag is kept per model, so buying one bike leaves another with the same price unowned.
    EXPECT_FALSE(bike("another", 25000).isPurchased());
    car.setIsPurchased(false);
    EXPECT_FALSE(car.isPurchased());
}

TEST_F(CarDataTest, ABikeInAFreePeriodCountsAsOwnedUntilItEnds) {
    int32_t hoursLeft = 2;
    // Stands in for the source of free periods. It holds hoursLeft by reference, so the test can
    // end the period just by changing the local variable.
    DataController::freeCarHoursLeft = [&hoursLeft](const std::string& model) {
        return model == "rented" ? hoursLeft : 0;
    };
    CarData car = bike("rented", 60000);
    EXPECT_TRUE(car.isPurchased());
    EXPECT_FALSE(bike("notRented", 60000).isPurchased());
    hoursLeft = 0;
    // The period alone made it count as owned and nothing was stored, so ownership ends with the
    // hours. Buying it afterwards works as for any other bike.
    EXPECT_FALSE(car.isPurchased());
    car.setIsPurchased(true);
    EXPECT_TRUE(car.isPurchased());
}

// ---- Selections

CarData dressedBike() {
    CarData car;
    car.model = "dressed";
    // The three lists have different lengths, so a check against the wrong list's size would show
    // up in the range tests.
    car.availableColors.resize(3);
    car.availableDecals.resize(4);
    car.availableTires.resize(2);
    // Makes each item's index equal its position. Selections are stored by index, so without this
    // they would not lead back to the same item.
    car.number(0);
    return car;
}

struct SelectionCase {
    const char* key;
    int32_t stored;
    int expected;  // position in the array; -1 for nothing
};

// Subtracts the start of the matching list from the returned pointer to get a position. This is
// valid because the selection methods return a pointer into the record's own list, or nullptr. Any
// key other than colour or decal is taken as the tyre key.
int selectedPosition(const CarData& car, const std::string& key) {
    if (key == "carLastSelectedColor_") {
        auto* item = car.lastSelectedColor();
        return item ? static_cast<int>(item - car.availableColors.data()) : -1;
    }
    if (key == "carLastSelectedDecal_") {
        auto* item = car.lastSelectedDecal();
        return item ? static_cast<int>(item - car.availableDecals.data()) : -1;
    }
    auto* item = car.lastSelectedTire();
    return item ? static_cast<int>(item - car.availableTires.data()) : -1;
}

TEST_F(CarDataTest, StoredSelectionsPickTheItemAndFallBackToTheFirst) {
    // Each list is tried at its last valid position and at the first invalid one, which equals its
    // length: 3 for paints, 4 for decals, 2 for tyres. Negative and huge numbers fall back to
    // position 0 as well.
    const SelectionCase cases[] = {
        {"carLastSelectedColor_", 0, 0},
        {"carLastSelectedColor_", 2, 2},
        {"carLastSelectedColor_", 3, 0},
        {"carLastSelectedColor_", -1, 0},
        {"carLastSelectedDecal_", 3, 3},
        {"carLastSelectedDecal_", 4, 0},
        {"carLastSelectedDecal_", 1000000, 0},
        {"carLastSelectedTires_", 1, 1},
        {"carLastSelectedTires_", 2, 0},
    };
    CarData car = dressedBike();
    for (const auto& c : cases) {
        prefs().setInt(std::string(c.key) + car.model, c.stored);
        EXPECT_EQ(selectedPosition(car, c.key), c.expected) << c.key << " " << c.stored;
    }
}

TEST_F(CarDataTest, AFreshPlayerHasTheFirstItemOfEachKind) {
    CarData car = dressedBike();
    // No selection key is stored at this point, so a missing preference must read as position 0.
    EXPECT_EQ(car.lastSelectedColor(), &car.availableColors[0]);
    EXPECT_EQ(car.lastSelectedDecal(), &car.availableDecals[0]);
    EXPECT_EQ(car.lastSelectedTire(), &car.availableTires[0]);
}

TEST_F(CarDataTest, AnOutOfRangeSelectionIsLogged) {
    CarData car = dressedBike();
    // The decal list has 4 items, so 9 is out of range. The fallback hides the bad value from the
    // player, and the log line with the quoted model is the trace it leaves.
    prefs().setInt("carLastSelectedDecal_dressed", 9);
    EXPECT_EQ(car.lastSelectedDecal(), &car.availableDecals[0]);
    EXPECT_TRUE(engine::Debug::contains("'dressed'"));
}

TEST_F(CarDataTest, AnEmptyArrayAnswersNothing) {
    CarData car = bike("bare");
    // Even a stored 0 cannot be honoured with an empty list, so callers must be ready for nullptr.
    prefs().setInt("carLastSelectedColor_bare", 0);
    EXPECT_EQ(car.lastSelectedColor(), nullptr);
    EXPECT_EQ(car.lastSelectedDecal(), nullptr);
    EXPECT_EQ(car.lastSelectedTire(), nullptr);
}

TEST_F(CarDataTest, WritingASelectionStoresTheItemsIndex) {
    CarData car = dressedBike();
    // Takes the item itself and stores its index field, not its address or position, which is why
    // the bike must have been numbered first.
    car.setLastSelectedColor(car.availableColors[2]);
    car.setLastSelectedDecal(car.availableDecals[3]);
    car.setLastSelectedTire(car.availableTires[1]);
    EXPECT_EQ(prefs().getInt("carLastSelectedColor_dressed"), 2);
    EXPECT_EQ(prefs().getInt("carLastSelectedDecal_dressed"), 3);
    EXPECT_EQ(prefs().getInt("carLastSelectedTires_dressed"), 1);
    // Reading back gives the very same items, so writing and reading agree on key and numbering.
    EXPECT_EQ(car.lastSelectedColor(), &car.availableColors[2]);
    EXPECT_EQ(car.lastSelectedDecal(), &car.availableDecals[3]);
    EXPECT_EQ(car.lastSelectedTire(), &car.availableTires[1]);
}

// ---- Numbering and garage items

TEST_F(CarDataTest, NumberingGivesEachItemItsPositionInItsOwnArray) {
    CarData car;
    car.availableColors.resize(4);
    car.availableDecals.resize(2);
    car.availableTires.resize(3);
    // Wrong numbers beforehand, to show that numbering replaces them.
    for (auto& c : car.availableColors) c.index = 99;
    // The argument becomes the bike's own index only. The items count from 0 in each list,
    // whatever the bike's number is.
    car.number(7);
    EXPECT_EQ(car.index, 7);
    for (size_t i = 0; i < car.availableColors.size(); ++i) EXPECT_EQ(car.availableColors[i].index, static_cast<int32_t>(i));
    for (size_t i = 0; i < car.availableDecals.size(); ++i) EXPECT_EQ(car.availableDecals[i].index, static_cast<int32_t>(i));
    for (size_t i = 0; i < car.availableTires.size(); ++i) EXPECT_EQ(car.availableTires[i].index, static_cast<int32_t>(i));
}

TEST_F(CarDataTest, ItemKindsNameTheirOwnedItemsKeyAndStartFromTheirDefaults) {
    CarColor color;
    CarDecal decal;
    CarTire tire;
    // These words end the preference key for owned items, as in carItems_kinds_color further down.
    // Changing one would detach what players already own.
    EXPECT_EQ(color.type(), "color");
    EXPECT_EQ(decal.type(), "decal");
    EXPECT_EQ(tire.type(), "tire");
    EXPECT_EQ(color.mainColor, engine::Color::black());
    EXPECT_EQ(color.specColor, engine::Color::white());
    EXPECT_EQ(color.reflection, 1.0f);
    EXPECT_EQ(tire.mainColor, engine::Color::black());
    EXPECT_EQ(tire.specColor, engine::Color::white());
    EXPECT_EQ(tire.reflection, 1.0f);
    EXPECT_EQ(decal.color, engine::Color::white());

    decal.folder = "flame";
    EXPECT_EQ(decal.decalPath(), "Decals/flame/decal");
    EXPECT_EQ(decal.iconPath(), "Decals/flame/icon");
    EXPECT_FALSE(decal.isNone());
    // The folder "0" marks the entry that means no decal, so it still takes a position in the
    // list.
    decal.folder = "0";
    EXPECT_TRUE(decal.isNone());

    // Items of one bike are owned per kind: paint 1 bought leaves tyre 1 unowned.
    tire.index = 1;
    color.index = 1;
    dc().setGarageItemPurchased("kinds", color);
    EXPECT_TRUE(dc().isGarageItemPurchased("kinds", color));
    EXPECT_FALSE(dc().isGarageItemPurchased("kinds", tire));
    EXPECT_EQ(prefs().getIntList("carItems_kinds_color"), std::vector<int32_t>{1});
}

// ---- Race snapshot

TEST_F(CarDataTest, TheRaceSnapshotIsTakenOnce) {
    CarData car = dressedBike();
    car.maxSpeed = 200;
    car.braking = 80;
    car.handling = 60;
    car.acceleration = 50;
    car.maxEngineGear = 5;
    car.engineSoundID = "twin";
    car.hasExtraLife = true;
    car.availableColors[1].mainColor = engine::Color(1, 0, 0);
    // Levels live in preferences, so the record itself is unchanged; the snapshot has to read them
    // when it is built. Top speed becomes 200 + 2 × 4.96 = 209.92.
    storeLevel(car, Stat::MaxSpeed, 2);
    storeLevel(car, Stat::Handling, 1);
    prefs().setInt("carLastSelectedColor_dressed", 1);
    prefs().setInt("carLastSelectedTires_dressed", 7);

    CachedCarData cached(car);
    EXPECT_FLOAT_EQ(cached.upgradedMaxSpeed, car.upgradedMaxSpeed());
    EXPECT_FLOAT_EQ(cached.upgradedBraking, 80.0f);
    // One level of handling adds 7.5 to the base of 60, while braking and acceleration have no
    // stored level and keep their base values.
    EXPECT_FLOAT_EQ(cached.upgradedHandling, 67.5f);
    EXPECT_FLOAT_EQ(cached.upgradedAcceleration, 50.0f);
    EXPECT_EQ(cached.maxEngineGear, 5);
    EXPECT_EQ(cached.engineSoundID, "twin");
    EXPECT_TRUE(cached.hasExtraLife);
    EXPECT_EQ(cached.availableColors.size(), 3u);
    EXPECT_EQ(cached.availableDecals.size(), 4u);
    EXPECT_EQ(cached.availableTires.size(), 2u);
    // Selections are held as optional copies, not as pointers into the bike's lists, so they
    // outlast changes to those lists.
    ASSERT_TRUE(cached.lastSelectedColor.has_value());
    EXPECT_EQ(cached.lastSelectedColor->index, 1);
    EXPECT_EQ(cached.lastSelectedColor->mainColor, engine::Color(1, 0, 0));
    ASSERT_TRUE(cached.lastSelectedTire.has_value());
    EXPECT_EQ(cached.lastSelectedTire->index, 0);  // 7 is out of range

    // Later upgrades and changes to the record leave the snapshot as it was.
    car.increaseMaxSpeedUpgradeLevel();
    // Empties the list the selected paint came from. The snapshot's own lists must keep their
    // items.
    car.availableColors.clear();
    // The third level raises the record's value by 4.96, while the snapshot keeps the value it was
    // built with and does not read the preference again.
    EXPECT_NE(car.upgradedMaxSpeed(), cached.upgradedMaxSpeed);
    EXPECT_EQ(cached.availableColors.size(), 3u);
}

TEST_F(CarDataTest, ASnapshotOfABikeWithoutItemsHasNoSelections) {
    // The bike is a temporary that is gone after this statement, so the snapshot must own all it
    // holds. With empty lists there is no first item to fall back to, and the optionals stay
    // empty.
    CachedCarData cached(bike("plain"));
    EXPECT_FALSE(cached.lastSelectedColor.has_value());
    EXPECT_FALSE(cached.lastSelectedDecal.has_value());
    EXPECT_FALSE(cached.lastSelectedTire.has_value());
}

}  // namespace
