/*
 * Covers the panel where the player picks, and if need be buys, a time of day for the police mode.
 * Each entry is either owned, showing the best score, or locked, showing its price, and the chosen
 * entry decides whether the go or the buy button is up. A tap on a locked entry makes it the
 * current one without storing it; only a purchase or an owned entry may become the stored
 * selection. openOn() has to run first, since it sets the map and opens the panel.
 */
#include <string>

#include "core/Enums.h"
#include "menus/MapFixture.h"

namespace {

// The time-of-day panel of the police mode, opened on a map.
class MapWeathersTest : public MapFixture {
protected:
    // Level 30 rules out level locks on maps and modes, and both hints are turned off so that none
    // comes up over the panel.
    void prepare() override {
        dc().setLevel(30);
        dc().setShouldDisplayTrainerForMap(false);
        dc().setShouldDisplayTrainerForPoliceMode(false);
    }
    // Sets the map in the player data and on the screen before showing it, because no map button
    // is tapped that would keep the two in step.
    void openOn(LevelType type) {
        dc().setSelectedLevel(type);
        screen->currentMap = type;
        MenuScreens::displayMap(false);
        ASSERT_TRUE(ui().tap("scroll/picture/modes/Police"));
        ASSERT_TRUE(ui().shown("panels/weathers"));
    }
    // An empty part names the entry itself: entry("Day", "score") ends in "Day/score",
    // entry("Night", "") in "Night".
    static std::string entry(const char* time, const char* part) {
        const std::string at = "panels/weathers/entries/" + std::string(time);
        return *part ? at + "/" + part : at;
    }
    // Returns the screen's live record, not a copy. A missing time of day fails the test but still
    // has to return a reference, so the list must have at least one record.
    LevelWeatherData& record(LevelType type, WeatherType time) {
        for (LevelWeatherData& w : screen->levelFromType(type)->weathers)
            if (w.type == time) return w;
        ADD_FAILURE() << "no " << enumName(time);
        return screen->levelFromType(type)->weathers.front();
    }
};

TEST_F(MapWeathersTest, AFreshPlayerHasOnlyVillageByDay) {
    dc().setHighScore(LevelType::Village, WeatherType::Day, LaneType::Oneway, 12345);
    openOn(LevelType::Village);
    EXPECT_EQ(ui().text("panels/weathers/title"), "Police Chase");
    EXPECT_EQ(ui().text(entry("Day", "score")), "12,345");
    EXPECT_FALSE(ui().shown(entry("Day", "lock")));
    // The panel's entries run Day, Evening, Night, so index 2 is the night.
    EXPECT_EQ(screen->weathers[0].icon->sprite.path, "UI/Menu/Map/score");
    EXPECT_EQ(screen->weathers[0].image->material, nullptr);
    EXPECT_EQ(ui().text(entry("Evening", "score")), "2,000");
    EXPECT_EQ(ui().text(entry("Night", "score")), "3,500");
    EXPECT_TRUE(ui().shown(entry("Night", "lock")));
    EXPECT_EQ(screen->weathers[2].icon->sprite.path, "UI/Menu/Map/coin");
    // A locked picture is drawn in the desaturated material; an owned one has none set.
    EXPECT_EQ(screen->weathers[2].image->material, screen->desaturatedLevelMaterial);
    EXPECT_EQ(screen->weathers[2].image->sprite.path, "UI/Menu/Map/weathers/night");
    EXPECT_TRUE(ui().shown("panels/weathers/go"));
    EXPECT_FALSE(ui().shown("panels/weathers/buy"));
    EXPECT_EQ(ApplicationData::currentLevelType, LevelType::Village);

    // On Desert even the day is to buy.
    ASSERT_TRUE(ui().tap("maps/Desert"));
    // Choosing a map leads back to the modes, so the police panel has to be opened again.
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Police"));
    EXPECT_TRUE(ui().shown(entry("Day", "lock")));
    EXPECT_EQ(ui().text(entry("Day", "score")), "2,500");
    EXPECT_TRUE(ui().shown("panels/weathers/buy"));
    EXPECT_FALSE(ui().shown("panels/weathers/go"));
}

// Scores are kept per map, time of day and lane type. The panel shows the 900 of the selected
// two-way lane and not the 100 of the other.
TEST_F(MapWeathersTest, TheBestScoreShownIsTheStoredLaneTypes) {
    dc().setHighScore(LevelType::Village, WeatherType::Day, LaneType::Oneway, 100);
    dc().setHighScore(LevelType::Village, WeatherType::Day, LaneType::Twoway, 900);
    dc().setSelectedLaneType(LaneType::Twoway);
    openOn(LevelType::Village);
    EXPECT_EQ(ui().text(entry("Day", "score")), "900");
}

// A purchase with some coins more or less than the price of Village by night.
struct PurchaseCase {
    const char* name;
    // Coins held beyond the price: 0 is exactly enough, -1 one too few.
    int32_t extra;
    bool bought;
};

class MapWeatherPurchaseTest : public MapWeathersTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(MapWeatherPurchaseTest, BuysWithEnoughCoinsAndOtherwiseOffersTheStore) {
    const PurchaseCase& c = GetParam();
    openOn(LevelType::Village);
    const int32_t price = record(LevelType::Village, WeatherType::Night).price;
    // Leaves price + extra coins: at the night price of 3,500 and an extra of -1, 3,499 stay.
    dc().removeCoins(dc().coins() - price - c.extra, CoinTransactionType::UPGRADE);
    ASSERT_TRUE(ui().tap(entry("Night", "")));
    // The locked time becomes current, which is how the buy button knows what to sell, while the
    // stored selection keeps the last owned time.
    EXPECT_EQ(ApplicationData::currentWeatherType, WeatherType::Night);
    EXPECT_EQ(dc().getSelectedWeatherForLevel(LevelType::Village), WeatherType::Day) << "a locked time is not stored";
    ASSERT_TRUE(ui().shown("panels/weathers/buy"));
    ASSERT_TRUE(ui().tap("panels/weathers/buy"));
    if (c.bought) {
        EXPECT_EQ(dc().coins(), c.extra);
        EXPECT_TRUE(dc().isWeatherUnlockedForLevel(LevelType::Village, WeatherType::Night));
        EXPECT_EQ(dc().getSelectedWeatherForLevel(LevelType::Village), WeatherType::Night);
        EXPECT_TRUE(screen->weathers[2].containerGO->GetComponent<engine::Toggle>()->isOn());
        EXPECT_FALSE(ui().shown(entry("Night", "lock")));
        EXPECT_TRUE(ui().shown("panels/weathers/go"));
        EXPECT_FALSE(ui().shown("panels/weathers/buy"));
        // The purchase must also appear in the transaction record, as a negative amount equal to
        // the price.
        EXPECT_NE(dc().latestCointransactions().find("\"coins\":-" + std::to_string(price)), std::string::npos);
        return;
    }
    EXPECT_EQ(dc().coins(), price + c.extra) << "nothing is spent";
    EXPECT_FALSE(dc().isWeatherUnlockedForLevel(LevelType::Village, WeatherType::Night));
    EXPECT_EQ(openedPopup(), std::make_pair(std::string("Warning"), std::string("You do not have enough coins. Visit the store?")));
    EXPECT_EQ(popup().text("buttons/0/label"), "No");
    EXPECT_EQ(popup().text("buttons/1/label"), "Yes");
    ASSERT_TRUE(popup().tap("buttons/1"));
    EXPECT_EQ(storePages, std::vector<StoreTypes>{StoreTypes::Coin});
}

INSTANTIATE_TEST_SUITE_P(Coins, MapWeatherPurchaseTest,
                         ::testing::Values(PurchaseCase{"ExactlyThePrice", 0, true}, PurchaseCase{"OneOver", 1, true},
                                           PurchaseCase{"OneShort", -1, false}),
                         [](const ::testing::TestParamInfo<PurchaseCase>& info) { return std::string(info.param.name); });

TEST_F(MapWeathersTest, ALockedTapLeavesTheSelectionAndReopeningRestoresIt) {
    // Unlocked first and then selected, since a locked time is not kept as the selection.
    dc().unlockWeatherForLevel(LevelType::Village, WeatherType::Evening);
    dc().setSelectedWeatherForLevel(LevelType::Village, WeatherType::Evening);
    openOn(LevelType::Village);
    EXPECT_TRUE(screen->weathers[1].containerGO->GetComponent<engine::Toggle>()->isOn());
    ASSERT_TRUE(ui().tap(entry("Night", "")));
    EXPECT_EQ(dc().getSelectedWeatherForLevel(LevelType::Village), WeatherType::Evening);
    // Leaving the mode and coming back rebuilds the entries from the stored selection, which drops
    // the locked tap on Night.
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Racing"));
    ASSERT_TRUE(ui().tap("scroll/picture/modes/Police"));
    EXPECT_TRUE(screen->weathers[1].containerGO->GetComponent<engine::Toggle>()->isOn());
    EXPECT_FALSE(screen->weathers[2].containerGO->GetComponent<engine::Toggle>()->isOn());
    EXPECT_TRUE(ui().shown("panels/weathers/go"));
}

TEST_F(MapWeathersTest, AMapWithoutATimeOfDayLogsAndSellsNothing) {
    openOn(LevelType::Village);
    std::vector<LevelWeatherData>& times = screen->levelFromType(LevelType::Village)->weathers;
    // Works on the screen's own list through the reference, so the panel's third entry is left
    // without a record.
    times.pop_back();  // no night on this map
    screen->updateWeathers();
    EXPECT_TRUE(engine::Debug::contains("has no time of day for entry 2 of the panel"));
    const int32_t coins = dc().coins();
    ASSERT_TRUE(ui().tap(entry("Night", "")));
    EXPECT_TRUE(engine::Debug::contains("Village has no Night; the selection stays"));
    EXPECT_FALSE(ui().shown("panels/weathers/buy"));
    // Calls the handler directly, as the hidden button cannot be tapped. The handler has to refuse
    // by itself and must not rely on the button being hidden.
    screen->buttonBuyWeather();
    EXPECT_TRUE(engine::Debug::contains("Village has no Night to buy"));
    EXPECT_EQ(dc().coins(), coins);
    EXPECT_EQ(dc().getSelectedWeatherForLevel(LevelType::Village), WeatherType::Day);
}

}  // namespace
