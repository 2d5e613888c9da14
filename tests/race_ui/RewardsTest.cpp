/*
 * Checks what the results screen pays and shows after a ride: coins, XP, the gain badge, row
 * texts, buttons, the count-up and the events it reports. Each test sets the static race figures,
 * the game type and the stored settings first, then calls display(), which opens the screen and
 * measures what the data store gained. Two parameterised tables cover the payment rules by game
 * type and by custom ride setting, and single tests cover texts and sequences. A test that
 * displays twice hides the screen in between and changes only the state that matters for the
 * second round. Expected amounts build on the default ride, worth 1000 category coins and 50 score
 * coins.
 */
#include <string>

#include "race_ui/Mission.h"
#include "race_ui/ResultsFixture.h"

namespace {

// Adds a known race and a paid-amount probe to the results fixture. The race's prizes are round
// numbers, so a share of them in a free mode's reward is easy to recognise.
class RewardsTest : public ResultsFixture {
protected:
    void SetUp() override {
        // The base set-up must run first: it creates the racing controller and selects Village,
        // which village() and rc() reach into below.
        ResultsFixture::SetUp();
        // Race 1 of Village is both the career race ridden and the free modes' reference race.
        village().lastRaceId = 0;
        // The id matches the index in races, so race 1 is the record filled in below.
        village().currentRaceId = 1;
        RaceData& race = village().races[1];
        race.prizeCoin = 2000;
        race.prizeXP = 300;
        // The tests never ride, so this condition is not played out; they set
        // RacingUIController::isBonusWin directly. The type only has to differ from None for a
        // bonus to be payable.
        race.bonusType = RaceBonusType::WhenNotUseNitro;
        race.bonusCoin = 250;
        // Equal to the map's current race, which makes a win count as the first one and pay the
        // prize. Tests of a repeated win set another id, 0 or 2.
        rc().lastPlayedRaceID = 1;
        // Default figures; a test that needs others calls ride() again before display(), which
        // overwrites all nine.
        ride(Ride{});
    }

    // Displays the results and answers the coins credited and the XP level gained.
    struct Paid {
        // The change in the balance, not the balance itself, so coins from an earlier display in
        // the same test do not count.
        int32_t coins;
        float levelBefore;
        float levelAfter;
    };
    // missionCompleted matters to the mission tests; the other game types take their outcome from
    // RacingUIController::isWin or the online callbacks.
    Paid display(bool missionCompleted = false) {
        // Read before the screen opens, because displaying it is what credits the XP.
        const float before = dc().level();
        const int32_t coins = coinsCredited([&] { screen->displayGameOverScreen(missionCompleted); });
        return {coins, before, dc().level()};
    }
    // The level a single credit of the XP gives from the level before.
    float levelAfterCrediting(float from, int32_t xp) {
        // Runs the credit through the data store itself, so the tests need not repeat the rule
        // that turns XP into levels. If the screen credited the XP twice, its level would differ
        // from this one. The level is put back afterwards so that the probe leaves the level as it
        // found it.
        const float now = dc().level();
        dc().setLevel(from);
        dc().addXP(xp);
        const float expected = dc().level();
        dc().setLevel(now);
        return expected;
    }
};

// One row of the payment table: the state before the results, then the amounts expected on the
// screen and in the data store.
struct RewardCase {
    const char* name;
    GameType type;
    WeatherType weather;
    bool won;  // the career or online race
    // False moves lastPlayedRaceID away from race 1. A career win then pays no prize, while a
    // daily race still pays its own.
    bool newest;  // a career race won as the map's newest race
    bool bonusStored;  // the race's bonus was paid before
    bool daily;
    // The online room's stake. Winning a bet of 500 gives 500 score coins; losing gives 0, and the
    // category coins are paid either way.
    int32_t bet;
    // The total is the 1000 category coins plus scoreCoins plus raceBonusCoins, times the gain
    // where one applies. For police at night that is (1000 + 250 + 0) x 1.2 = 1500.
    int32_t scoreCoins, xp, raceBonusCoins, totalCoins;
    const char* badge;  // "" when hidden
};
// GoogleTest finds this by argument lookup and prints the case name in failures; without it the
// struct would appear as raw bytes.
void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a class that is already a test fixture; TestWithParam
// would bring in a second test base.
class RewardTable : public RewardsTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardTable, PaysTheGameTypesRewardOnceWithItsGain) {
    const RewardCase& c = GetParam();
    ApplicationData::currentGameType = c.type;
    ApplicationData::currentWeatherType = c.weather;
    RacingUIController::isWin = c.won;
    // Set for every case, so whether a bonus is paid depends on the rest of the row: game type,
    // win, bonus stored before, and the race's bonus type.
    RacingUIController::isBonusWin = true;
    if (!c.newest) rc().lastPlayedRaceID = 0;
    // Marks the bonus of Village's race 1 as already paid, so a new win must not pay it again.
    if (c.bonusStored) dc().setRaceBonusState(LevelType::Village, 1, true);
    if (c.daily) {
        rc().currentRacingType = RacingType::DailyRacing;
        rc().currentBonusDay = 2;
        // Day 2 goes with index 1: the days count from 1, the array from 0. The prizes equal those
        // of the career race, but the bonus type is None, so raceBonusCoins stays 0 even though
        // isBonusWin is true.
        RaceData& daily = rc().dailyRaces[1];
        daily.id = 5;
        daily.racingType = RacingType::DailyRacing;
        daily.prizeCoin = 2000;
        daily.prizeXP = 300;
        daily.bonusType = RaceBonusType::None;
    }
    // The online result and stake reach the screen through these callbacks, so they must be in
    // place before display(). They hold a reference to the parameter, which lives as long as the
    // test.
    GameOverController::onlineRaceWon = [&c] { return c.won; };
    GameOverController::onlineRoomBet = [&c] { return c.bet; };

    const Paid paid = display();
    EXPECT_EQ(screen->scoreCoins, c.scoreCoins);
    EXPECT_EQ(screen->earnedXP, c.xp);
    EXPECT_EQ(screen->raceBonusCoins, c.raceBonusCoins);
    EXPECT_EQ(screen->totalCoins, c.totalCoins);
    // The screen's figure and the data store's gain are checked separately: a total that is shown
    // but not credited, or credited twice, fails here.
    EXPECT_EQ(paid.coins, c.totalCoins);
    EXPECT_FLOAT_EQ(paid.levelAfter, levelAfterCrediting(paid.levelBefore, c.xp));
    EXPECT_EQ(text("container/total"), GameOverController::coinText(static_cast<float>(c.totalCoins)));
    // The rows show the category coins as they are; only the total carries the gain.
    EXPECT_EQ(screen->distanceCoins, 500);
    // These stay the same in every row of the table, also where the total is multiplied by 1.2.
    EXPECT_EQ(screen->nearpassCoins, 200);
    EXPECT_EQ(screen->highspeedCoins, 200);
    EXPECT_EQ(screen->frontliftCoins, 100);
    EXPECT_EQ(shown("container/gain"), c.badge[0] != '\0');
    if (c.badge[0]) EXPECT_EQ(text("container/gain/label"), c.badge);
    // Paying the bonus must also store it, since the stored state is what stops a second payment.
    if (c.type == GameType::Racing && c.won && c.raceBonusCoins > 0)
        EXPECT_TRUE(dc().getRaceBonusState(LevelType::Village, 1));
}

// In the free modes scoreCoins is 50 from the score plus 200, a tenth of the reference race's
// 2000; XP is the ride's 250 plus 90, which is 30% of 300. Evening gives 1250 x 1.1 = 1375. Career
// and online rows at night keep a gain of 1: 1000 + 2000 + 250 = 3250 and 1000 + 500 = 1500, with
// the badge hidden.
INSTANTIATE_TEST_SUITE_P(
    GameTypes, RewardTable,
    ::testing::Values(
        RewardCase{"police_by_day", GameType::Police, WeatherType::Day, false, true, false, false, 0, 250, 340, 0, 1250, ""},
        // 1000 category coins and 50 score coins at night on a map whose reference race pays 2000 and 300 XP.
        RewardCase{"police_at_night", GameType::Police, WeatherType::Night, false, true, false, false, 0, 250, 340, 0, 1500, "+20%"},
        RewardCase{"police_in_the_evening", GameType::Police, WeatherType::Evening, false, true, false, false, 0, 250, 340, 0, 1375, "+10%"},
        RewardCase{"free_ride_at_night", GameType::FreeRide, WeatherType::Night, false, true, false, false, 0, 250, 340, 0, 1500, "+20%"},
        RewardCase{"customizable_by_day", GameType::Customizable, WeatherType::Day, false, true, false, false, 0, 250, 340, 0, 1250, ""},
        RewardCase{"missions_lost_at_night", GameType::Missions, WeatherType::Night, false, true, false, false, 0, 0, 250, 0, 1200, "+20%"},
        RewardCase{"career_won_newest_with_first_bonus", GameType::Racing, WeatherType::Night, true, true, false, false, 0, 2000, 300, 250, 3250, ""},
        RewardCase{"career_won_again", GameType::Racing, WeatherType::Day, true, false, true, false, 0, 0, 0, 0, 1000, ""},
        RewardCase{"career_won_again_first_bonus", GameType::Racing, WeatherType::Day, true, false, false, false, 0, 0, 0, 250, 1250, ""},
        RewardCase{"career_lost", GameType::Racing, WeatherType::Day, false, true, false, false, 0, 0, 0, 0, 1000, ""},
        RewardCase{"daily_won_not_newest", GameType::Racing, WeatherType::Day, true, false, false, true, 0, 2000, 300, 0, 3000, ""},
        RewardCase{"online_won_bet_500_at_night", GameType::Multiplayer, WeatherType::Night, true, true, false, false, 500, 500, 250, 0, 1500, ""},
        RewardCase{"online_lost", GameType::Multiplayer, WeatherType::Day, false, true, false, false, 500, 0, 0, 0, 1000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One set of custom ride settings with the multiplier, total and badge it must produce.
struct GainCase {
    const char* name;
    float trafficRate, trafficSpeed, trafficMobility, policeRate;
    const char* weatherMode;
    LaneType lane;
    WeatherType weather;
    // Chooses between a custom race, whose gain stays 1 whatever the settings, and a custom free
    // ride, whose gain follows them.
    bool racing;
    float gain;
    int32_t totalCoins;
    const char* badge;
};
void PrintTo(const GainCase& c, std::ostream* os) { *os << c.name; }

class CustomGainTable : public RewardsTest, public ::testing::WithParamInterface<GainCase> {};

// Checks the multiplier on its own first and then through a full display, so a failure tells
// whether the factor or its use in the payment is off.
TEST_P(CustomGainTable, CustomRideSettingsScaleTheTotal) {
    const GainCase& c = GetParam();
    GameController::customizedGame = true;
    // The game type and the stored racing setting below must agree, as both describe the same
    // custom ride.
    ApplicationData::currentGameType = c.racing ? GameType::Racing : GameType::FreeRide;
    ApplicationData::currentWeatherType = c.weather;
    RacingUIController::isWin = false;
    dc().setCustomizableModeIsRacing(c.racing);
    dc().setCustomizableModeTrafficRate(c.trafficRate);
    dc().setCustomizableModeTrafficSpeed(c.trafficSpeed);
    dc().setCustomizableModeTrafficMobility(c.trafficMobility);
    dc().setCustomizableModePoliceRate(c.policeRate);
    dc().setCustomizableModeWeatherMode(c.weatherMode);
    dc().setSelectedLaneType(c.lane);
    EXPECT_FLOAT_EQ(GameOverController::gainMultiplier(), c.gain);
    // Replaces the ride from SetUp; the fields not named keep their defaults, which is where the
    // 1000 category coins come from.
    ride(Ride{.score = 0});  // 1000 category coins and no score coins
    // Removes the reference race's share from the score coins, so the total is simply 1000 times
    // the gain: 0.94921875 gives 949 and 1.34414077 gives 1344.
    village().races[1].prizeCoin = 0;
    EXPECT_EQ(display().coins, c.totalCoins);
    EXPECT_EQ(shown("container/gain"), c.badge[0] != '\0');
    if (c.badge[0]) EXPECT_EQ(text("container/gain/label"), c.badge);
}

// Night multiplies the custom gain by 1.2 as well: the busy snow ride goes from 2.075 to 2.49, so
// from 2075 to 2490 coins. The racing row has night, snow, police and two-way traffic and still
// pays exactly 1000 without a badge.
INSTANTIATE_TEST_SUITE_P(
    Settings, CustomGainTable,
    ::testing::Values(
        GainCase{"defaults_by_day", 0.5f, 0.5f, 0.5f, 0, "open", LaneType::Oneway, WeatherType::Day, false, 0.94921875f, 949, "-05%"},
        GainCase{"twoway_police_rain", 0.5f, 0.5f, 0.5f, 0.2f, "rain", LaneType::Twoway, WeatherType::Day, false, 1.34414077f, 1344, "+34%"},
        GainCase{"busy_snow", 1, 1, 1, 0, "snow", LaneType::Oneway, WeatherType::Day, false, 2.075f, 2075, "+108%"},
        GainCase{"busy_snow_at_night", 1, 1, 1, 0, "snow", LaneType::Oneway, WeatherType::Night, false, 2.49000025f, 2490, "+149%"},
        GainCase{"custom_racing_race_at_night", 1, 1, 1, 0.5f, "snow", LaneType::Twoway, WeatherType::Night, true, 1, 1000, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is the signed difference from 1 in per cent, padded to two digits: 0.94921875 is
// -5.08%, shown as -05%. Two digits are a minimum, so 2.49 gives +149%, and a gain that rounds to
// nothing, such as 1.004, still reads +00%.
TEST_F(RewardsTest, GainTextRoundsThePercentageToTwoDigits) {
    const struct {
        float g;
        const char* text;
    } cases[] = {{1.2f, "+20%"}, {1.1f, "+10%"}, {0.94921875f, "-05%"}, {2.49f, "+149%"}, {1.004f, "+00%"}, {0.5f, "-50%"}};
    for (const auto& c : cases) EXPECT_EQ(GameOverController::gainText(c.g), c.text) << c.g;
}

// Exact halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Rounding halves up
// would turn the first into 3.
TEST_F(RewardsTest, CoinTextGroupsThousands) {
    const struct {
        float coins;
        const char* text;
    } cases[] = {{0, "0C"}, {999, "999C"}, {1234, "1,234C"}, {28000, "28,000C"}, {1234567, "1,234,567C"}, {2.5f, "2C"}, {3.5f, "4C"}};
    for (const auto& c : cases) EXPECT_EQ(GameOverController::coinText(c.coins), c.text) << c.coins;
}

// The score is rounded to a whole number with grouping, while distance and durations keep one
// decimal, also when it is zero: 3.26 reads 3.3 and 1.0 stays 1.0.
TEST_F(RewardsTest, PointsColumnShowsTheRideFigures) {
    ApplicationData::currentGameType = GameType::Police;
    // Two-way traffic and a police game together give every row a reason to be visible; the career
    // test, with one-way lanes and no police, expects the wrong-lane and eliminate rows hidden.
    ApplicationData::currentLaneType = LaneType::Twoway;
    ride(Ride{.score = 12345.6f, .km = 12.34f, .nearPasses = 17, .highSpeed = 3.26f, .frontLift = 1.0f, .wrongLane = 4.56f, .eliminated = 3});
    display();
    EXPECT_EQ(text("container/table/score/points"), "12,346");
    EXPECT_EQ(text("container/table/distance/points"), "12.3 KM");
    EXPECT_EQ(text("container/table/nearpass/points"), "17");
    EXPECT_EQ(text("container/table/highspeed/points"), "3.3 seconds");
    EXPECT_EQ(text("container/table/frontlift/points"), "1.0 seconds");
    EXPECT_EQ(text("container/table/wronglane/points"), "4.6 seconds");
    EXPECT_EQ(text("container/table/eliminate/points"), "3");
    EXPECT_TRUE(shown("container/table/wronglane"));
    EXPECT_TRUE(shown("container/table/eliminate"));
    EXPECT_TRUE(shown("container/cup"));
    EXPECT_FALSE(shown("container/prize"));
    EXPECT_EQ(text("container/title"), "Game over");
}

// Follows one race through two wins: the first pays the prize and bonus, the second finds the
// bonus stored. The second part relies on the state the first display saved.
TEST_F(RewardsTest, CareerResultsShowTheRewardAndTheBonusState) {
    ApplicationData::currentGameType = GameType::Racing;
    RacingUIController::isWin = true;
    RacingUIController::isBonusWin = true;
    display();
    EXPECT_EQ(text("container/table/score/points"), "Reward");
    EXPECT_EQ(text("container/table/racebonus/coins"), "+250C");
    EXPECT_EQ(GetChild::Image(root, "container/table/racebonus/icon")->sprite, screen->tickIcon);
    EXPECT_TRUE(shown("container/prize"));
    EXPECT_FALSE(shown("container/cup"));
    EXPECT_FALSE(shown("container/table/wronglane"));
    EXPECT_FALSE(shown("container/table/eliminate"));
    EXPECT_TRUE(shown("container/buttons/next"));
    EXPECT_FALSE(shown("container/buttons/restart"));
    EXPECT_FALSE(shown("container/buttons/upgrade"));
    EXPECT_FALSE(shown("container/buttons/buy"));
    // The stamp comes half a second later and settles within 0.15 s.
    EXPECT_FALSE(shown("container/raceBonus"));
    // Enough default steps to pass both the delay and the settling time, so the scale and angle
    // below are the final ones.
    step(40);
    EXPECT_TRUE(shown("container/raceBonus"));
    EXPECT_FLOAT_EQ(part("container/raceBonus")->transform().localScale().x, 1);
    EXPECT_NEAR(part("container/raceBonus")->transform().localEulerAngles().z, 30, 1e-3);

    // The same race won again: no prize, and the bonus, already stored, shows a cross at once.
    screen->hideGameOverScreen();
    // No longer the current race's id, 1, so the win counts as a repeat and brings neither prize
    // nor XP.
    rc().lastPlayedRaceID = 2;
    display();
    EXPECT_EQ(screen->scoreCoins, 0);
    EXPECT_EQ(screen->earnedXP, 0);
    EXPECT_EQ(text("container/table/racebonus/coins"), "0C");
    EXPECT_EQ(GetChild::Image(root, "container/table/racebonus/icon")->sprite, screen->crossIcon);
    EXPECT_TRUE(shown("container/raceBonus"));
}

// A loss swaps the next button for restart and upgrade. The bonus row reads 0C without the plus
// sign that a paid bonus carries.
TEST_F(RewardsTest, LostCareerRaceOffersRestartAndUpgrade) {
    ApplicationData::currentGameType = GameType::Racing;
    RacingUIController::isWin = false;
    display();
    EXPECT_EQ(screen->scoreCoins + screen->earnedXP + screen->raceBonusCoins, 0);
    EXPECT_FALSE(shown("container/buttons/next"));
    EXPECT_TRUE(shown("container/buttons/restart"));
    EXPECT_TRUE(shown("container/buttons/upgrade"));
    EXPECT_EQ(text("container/table/racebonus/coins"), "0C");
}

// While the mode is locked, buying takes the place of restarting; once unlocked, the same screen
// offers restart again on its next display.
TEST_F(RewardsTest, CustomRideWithTheModeLockedOffersTheModeForSale) {
    ApplicationData::currentGameType = GameType::FreeRide;
    GameController::customizedGame = true;
    dc().setCustomizableModeLocked(true);
    dc().setPriceOf(GameOverController::kCustomModeSku, "$1.99");
    // The price is stored after the screen was created, so the label has to be refreshed by hand
    // here.
    screen->updateCustomModePrice();
    display();
    EXPECT_TRUE(shown("container/buttons/buy"));
    EXPECT_FALSE(shown("container/buttons/restart"));
    EXPECT_FALSE(shown("container/buttons/next"));
    EXPECT_EQ(text("container/buttons/buy/price"), "Buy $1.99");

    screen->hideGameOverScreen();
    dc().setCustomizableModeLocked(false);
    display();
    EXPECT_FALSE(shown("container/buttons/buy"));
    EXPECT_TRUE(shown("container/buttons/restart"));
}

// With an empty price the label must not end in a stray space. The second half changes the price
// and only raises pricesChanged, which shows that the screen listens to that event and refreshes
// the label itself.
TEST_F(RewardsTest, BuyLabelWithoutAStorePriceIsTheTermAlone) {
    dc().setPriceOf(GameOverController::kCustomModeSku, "");
    screen->updateCustomModePrice();
    EXPECT_EQ(text("container/buttons/buy/price"), "Buy");
    dc().setPriceOf(GameOverController::kCustomModeSku, "3,49 €");
    ApplicationData::pricesChanged.raise();
    EXPECT_EQ(text("container/buttons/buy/price"), "Buy 3,49 €");
}

// On a win the saved id already points at the next mission, so the screen names and pays the one
// before it: saved 8 means 7 was completed. On a failure the saved id has not moved and is used as
// it is.
TEST_F(RewardsTest, MissionWonPaysItsPrizeAndNamesTheNextMission) {
    ApplicationData::currentGameType = GameType::Missions;
    // The race controller moved the saved mission on from 7 to 8 when it was won.
    dc().setCurrentMissionId(8);
    const int32_t prize = missions->GetMissionById(7)->prizeValue;
    // With no score coins, scoreCoins is the mission prize alone, and the 1000 added below are the
    // category coins. Daylight keeps the gain at 1.
    ride(Ride{.score = 0});
    const Paid paid = display(true);
    EXPECT_EQ(screen->scoreCoins, prize);
    EXPECT_EQ(paid.coins, 1000 + prize);
    EXPECT_EQ(text("container/title"), "Mission 7 completed!");
    EXPECT_EQ(GetChild::Text(root, "container/title")->color, (engine::Color{0, 1, 0, 1}));
    EXPECT_TRUE(shown("container/nextMissionTitle"));
    EXPECT_EQ(text("container/nextMissionTitle"), "Next Mission : " + missions->GetMissionById(8)->title);
    EXPECT_TRUE(shown("container/buttons/next"));
    EXPECT_FALSE(shown("container/buttons/restart"));
    EXPECT_FALSE(shown("container/buttons/upgrade"));
    auto won = analyticsRecords("missionCompleted");
    ASSERT_EQ(won.size(), 1u);
    // The mission id is recorded as text, not as a number.
    EXPECT_EQ(won[0]["mission"], "7");

    // Mission 100, the last: no mission is current any more.
    screen->hideGameOverScreen();
    // One past the last mission, so 100 is the completed one and there is nothing to announce or
    // go on to; the next button stays hidden despite the win.
    dc().setCurrentMissionId(101);
    display(true);
    EXPECT_EQ(screen->scoreCoins, missions->GetMissionById(100)->prizeValue);
    EXPECT_EQ(text("container/title"), "Mission 100 completed!");
    EXPECT_FALSE(shown("container/nextMissionTitle"));
    EXPECT_FALSE(shown("container/buttons/next"));
    // The records pile up over the test, so the newest is taken from the back.
    EXPECT_EQ(analyticsRecords("missionCompleted").back()["mission"], "100");

    // A failed mission names the current one and pays no prize.
    screen->hideGameOverScreen();
    dc().setCurrentMissionId(12);
    display(false);
    EXPECT_EQ(screen->scoreCoins, 0);
    EXPECT_EQ(text("container/title"), "Mission 12 failed");
    EXPECT_EQ(GetChild::Text(root, "container/title")->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(shown("container/buttons/restart"));
    EXPECT_TRUE(shown("container/buttons/upgrade"));
    EXPECT_FALSE(shown("container/buttons/next"));
    ASSERT_EQ(analyticsRecords("missionFailed").size(), 1u);
    EXPECT_EQ(analyticsRecords("missionFailed")[0]["mission"], "12");
}

// Steps through the animation and checks the labels at 0.1, 0.5, 0.6 and 1.75 seconds. A row shows
// 2 x (time - delay) of its amount, held between nothing and the full amount, so each takes half a
// second to fill.
TEST_F(RewardsTest, CountUpFillsEachRowAfterItsDelay) {
    ApplicationData::currentGameType = GameType::Police;
    // A score of 100000 makes 1000 score coins. The XP of 253 does not divide evenly, which brings
    // out how partial values are cut.
    ride(Ride{.score = 100000, .km = 5, .nearPasses = 10, .highSpeed = 20, .frontLift = 10, .wrongLane = 25, .eliminated = 2, .xp = 253});
    // Without the reference race's shares, the score coins and XP come from the ride alone.
    village().races[1].prizeCoin = 0;
    village().races[1].prizeXP = 0;
    display();
    ASSERT_EQ(screen->scoreCoins, 1000);
    ASSERT_EQ(screen->earnedXP, 253);
    for (const char* row : {"score", "distance", "nearpass", "highspeed", "frontlift", "wronglane", "eliminate"})
        EXPECT_EQ(text(std::string("container/table/") + row + "/coins"), "+0C") << row;
    EXPECT_EQ(text("container/level/xp"), "+0C");

    const float dt = 0.05f;
    step(2, dt);  // 0.1 s: a fifth of the way
    EXPECT_EQ(text("container/table/score/coins"), "200C");
    // A fifth of 253 is 50.6; the label drops the fraction rather than rounding to 51.
    EXPECT_EQ(text("container/level/xp"), "+50C");
    for (const char* row : {"distance", "nearpass", "highspeed", "frontlift", "wronglane", "eliminate"})
        EXPECT_EQ(text(std::string("container/table/") + row + "/coins"), "+0C") << row;

    step(8, dt);  // 0.5 s
    EXPECT_EQ(text("container/table/score/coins"), "1,000C");
    EXPECT_EQ(text("container/table/eliminate/coins"), "+120C");  // 2 x (0.5 - 0.2) of 200
    EXPECT_EQ(text("container/table/distance/coins"), "+100C");   // 2 x (0.5 - 0.4) of 500
    EXPECT_EQ(text("container/table/nearpass/coins"), "+0C");

    step(2, dt);  // 0.6 s
    EXPECT_EQ(text("container/level/xp"), "+253C");
    EXPECT_EQ(text("container/table/eliminate/coins"), "+160C");

    // 2 + 8 + 2 + 23 steps of 0.05 s make 1.75 s, by which time the rows with the longest delays
    // have filled too.
    step(23, dt);  // 1.75 s, just before the window closes
    EXPECT_EQ(text("container/table/eliminate/coins"), "+200C");
    EXPECT_EQ(text("container/table/distance/coins"), "+500C");
    EXPECT_EQ(text("container/table/nearpass/coins"), "+200C");
    EXPECT_EQ(text("container/table/highspeed/coins"), "+200C");
    EXPECT_EQ(text("container/table/frontlift/coins"), "+100C");
    EXPECT_EQ(text("container/table/wronglane/coins"), "+100C");
    // The total and the bonus are not counted up.
    EXPECT_EQ(text("container/total"), GameOverController::coinText(static_cast<float>(screen->totalCoins)));

    // After the window the labels keep their texts.
    GetChild::Text(root, "container/table/score/coins")->text = "kept";
    // Any further count-up write during these steps would replace the marker text, so the window
    // must be over by the very next step.
    step(10, dt);
    EXPECT_EQ(text("container/table/score/coins"), "kept");
}

// The kit's log is cleared in SetUp and then grows through the test, so each size checked counts
// the reports of all displays so far.
TEST_F(RewardsTest, ALevelUpIsReportedToThePublisherKit) {
    ride(Ride{.xp = 0});
    // A free ride also earns a share of the reference race's XP; it must be zero too, or the first
    // display would credit something.
    village().races[1].prizeXP = 0;
    display();
    EXPECT_TRUE(kitLog().empty());

    screen->hideGameOverScreen();
    ride(Ride{.xp = 400});
    display();
    ASSERT_EQ(kitLog().size(), 1u);
    EXPECT_EQ(kitLog()[0], "account_lv_" + std::to_string(dc().playerLevel()));
    EXPECT_GT(dc().playerLevel(), 1);

    // Each level is reported once: a later screen of the same scene without a new level says nothing.
    screen->hideGameOverScreen();
    ride(Ride{.xp = 0});
    display();
    EXPECT_EQ(kitLog().size(), 1u);

    // Kept so that the next display can be shown to have raised the level. The larger credit must
    // still add a single record, naming the level finally reached.
    const int32_t reached = dc().playerLevel();
    screen->hideGameOverScreen();
    ride(Ride{.xp = 4000});
    display();
    ASSERT_GT(dc().playerLevel(), reached);
    ASSERT_EQ(kitLog().size(), 2u);
    EXPECT_EQ(kitLog()[1], "account_lv_" + std::to_string(dc().playerLevel()));
}

TEST_F(RewardsTest, DisplayClearsTheInvulnerabilityGrantAndShowsTheBanner) {
    engine::PlayerPrefs::store().setInt("godMod", 1);
    display();
    // The default of -1 tells a key set to 0 from a key that was removed; only the former passes.
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("godMod", -1), 0);
    EXPECT_TRUE(GameOverController::isOpen());
    screen->hideGameOverScreen();
    EXPECT_FALSE(GameOverController::isOpen());
}

}  // namespace
