/*
 * Drives the in-race HUD by setting the figures it reads and comparing the texts, badges and hooks
 * that result. Speed, crash status and distance are set on the bike, while score, multiplier and
 * badge durations go into static fields of GameController. The usual order is bike, HUD, new
 * figure, step, because value texts change on a refresh and not when the figure does. makeHud()
 * runs one step itself after switching the HUD on, so what was set before it is already on screen
 * when it returns. Speed and distance texts run through value tables, the rest through single
 * scenarios.
 */
#include <string>
#include <vector>

#include "platform/Localization.h"
#include "core/RacingController.h"
#include "race_ui/HudFixture.h"

namespace {

class InGameControllerTest : public HudFixture {
protected:
    engine::RectTransform* rect(const std::string& path) const { return GetChild::RectTransform(hud->gameObject(), path); }
    engine::Image* image(const std::string& path) const { return GetChild::Image(hud->gameObject(), path); }

    // The race catalogue with a custom race of the given length as the current race.
    void currentRaceOf(float metres) {
        engine::GameObject* go = engine::Instantiate("Data/RacingController");
        ASSERT_NE(go, nullptr);
        RacingController* racing = go->GetComponent<RacingController>();
        // The type and the length go together: the length is written to the customized race, and
        // this type makes that one the current race. The distance test calls the helper before
        // makeHud(), so the HUD's first refresh already finds the length.
        racing->currentRacingType = RacingType::Customized;
        racing->customizedRace.distance = metres;
    }
};

struct SpeedCase {
    float kmh;
    CarStatus status;
    bool unitKMH;
    const char* expected;
};
// googletest finds this overload by the argument's type and prints it for a failing case, where it
// would otherwise dump the struct's raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* os) { *os << c.kmh << " km/h shown as " << c.expected; }

class SpeedTextTest : public InGameControllerTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SpeedTextTest, ShowsTheSpeedRoundedUpInTheChosenUnit) {
    const SpeedCase& c = GetParam();
    dc().setSpeedUnitKMH(c.unitKMH);
    makeBike();
    makeHud();
    // Speed is given in km/h whatever unit is displayed. It is set after makeHud(), whose own step
    // has already drawn a standing bike, so the step below is the refresh that must pick up both
    // speed and status.
    car->currentSpeed = c.kmh;
    car->carStatus = c.status;
    step();
    EXPECT_EQ(shown("container/speed/value"), c.expected);
    EXPECT_EQ(shown("container/speed/unit"), c.unitKMH ? "kmh" : "mph");
    EXPECT_EQ(shown("container/distance/unit"), c.unitKMH ? "KM" : "MI");
}

INSTANTIATE_TEST_SUITE_P(Values, SpeedTextTest,
                         ::testing::Values(SpeedCase{100, CarStatus::NORMAL, true, "100"},
                                           SpeedCase{100, CarStatus::NORMAL, false, "63"},
                                           SpeedCase{99.2f, CarStatus::NORMAL, true, "100"},
                                           SpeedCase{160.9f, CarStatus::NORMAL, false, "100"},
                                           SpeedCase{0, CarStatus::NORMAL, true, "0"},
                                           SpeedCase{0.01f, CarStatus::NORMAL, true, "1"},
                                           SpeedCase{250, CarStatus::CRASHED, true, "0"},
                                           SpeedCase{250, CarStatus::CRASHED, false, "0"}));

TEST_F(InGameControllerTest, ScoreIsRoundedDown) {
    makeBike();
    makeHud();
    // One HUD goes through the whole list, so the second entry also proves that the text returns
    // from 1234 to 0. 0.99 must stay at 0, where rounding to nearest would give 1.
    for (auto [score, expected] : std::vector<std::pair<float, std::string>>{{1234.9f, "1234"}, {0, "0"}, {0.99f, "0"}, {250000.5f, "250000"}}) {
        GameController::selfScore = score;
        step();
        EXPECT_EQ(shown("container/score/value"), expected) << score;
    }
}

struct DistanceCase {
    float metres;
    bool unitKMH;
    GameType type;
    float raceMetres;  // < 0: no race catalogue
    const char* expected;
};
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.metres << " m shown as " << c.expected; }

class DistanceTextTest : public InGameControllerTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(DistanceTextTest, ShowsTwoDecimalsAndTheRaceLengthOfACareerRace) {
    const DistanceCase& c = GetParam();
    ApplicationData::currentGameType = c.type;
    // A length of 0 still creates the catalogue, which is a different case from having none at
    // all. Both must leave out the second figure.
    if (c.raceMetres >= 0) currentRaceOf(c.raceMetres);
    dc().setSpeedUnitKMH(c.unitKMH);
    // The distance is in place before the HUD exists, so the step inside makeHud() writes the text
    // and no further step is needed.
    makeBike(0, c.metres);
    makeHud();
    EXPECT_EQ(shown("container/distance/value"), c.expected);
}

// 1500 m is 0.932 miles and shows 0.93; 2000 m is 1.243 miles and shows 1.24. The race length
// follows the slash in the same unit as the ridden distance, and appears only for GameType::Racing
// with a length above zero, so the Police case shows a single figure although its catalogue holds
// 2000 m.
INSTANTIATE_TEST_SUITE_P(Values, DistanceTextTest,
                         ::testing::Values(DistanceCase{1500, true, GameType::FreeRide, -1, "1.50"},
                                           DistanceCase{1500, false, GameType::FreeRide, -1, "0.93"},
                                           DistanceCase{0, true, GameType::Racing, 2000, "0.00/2.00"},
                                           DistanceCase{0, false, GameType::Racing, 2000, "0.00/1.24"},
                                           DistanceCase{1250, true, GameType::Racing, 3500, "1.25/3.50"},
                                           DistanceCase{0, true, GameType::Racing, 0, "0.00"},
                                           DistanceCase{0, true, GameType::Racing, -1, "0.00"},
                                           DistanceCase{0, true, GameType::Police, 2000, "0.00"}));

TEST_F(InGameControllerTest, MultiplierBadgeAppearsWithTheFirstChainAndGoesWithIt) {
    makeBike();
    makeHud();
    engine::RectTransform* score = rect("container/score");
    engine::Image* bg = image("container/score/multiplier/bg");
    // Showing the badge moves the score group sideways only, so the height is kept here to compare
    // with later.
    const float y = score->anchoredPosition.y;
    EXPECT_FALSE(hud->scoreMultiplierIsActive);
    EXPECT_FLOAT_EQ(score->anchoredPosition.x, InGameController::badgeHiddenX);

    GameController::selfScoreMultiplier = 2;
    // Stamping the pass with the time of the coming frame makes its age zero when the HUD draws,
    // so the ring must be full. With the current time it would already be one frame old.
    GameController::lastSelfNearPassTime = engine::Time::time() + kDt;  // the pass comes this frame
    step();
    EXPECT_TRUE(hud->scoreMultiplierIsActive);
    EXPECT_EQ(shown("container/score/multiplier/value"), "x2");
    EXPECT_NEAR(image("container/score/multiplier/fg")->fillAmount, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(score->anchoredPosition.x, -65);
    EXPECT_FLOAT_EQ(score->anchoredPosition.y, y);
    EXPECT_EQ(bg->color, InGameController::greenColor);

    step(60);  // a second of the 4 s window
    // One of four seconds has run, so 1 - 1/4 = 0.75 of the ring is left. The tolerance covers the
    // odd frame.
    EXPECT_NEAR(image("container/score/multiplier/fg")->fillAmount, 0.75f, 0.01f);
    // The pass time is left alone here, so the new text comes from the multiplier alone.
    GameController::selfScoreMultiplier = 3;
    step();
    EXPECT_EQ(shown("container/score/multiplier/value"), "x3");

    // A multiplier of 1 means no chain: the badge goes, the group slides back and the background
    // returns to white.
    GameController::selfScoreMultiplier = 1;
    step();
    EXPECT_FALSE(hud->scoreMultiplierIsActive);
    EXPECT_FLOAT_EQ(score->anchoredPosition.x, 2);
    EXPECT_EQ(bg->color, engine::Color::white());
}

// The group is placed once per change: an editor nudge after the badge showed stays.
TEST_F(InGameControllerTest, BadgeLayoutIsWrittenOnlyWhenItsStateChanges) {
    makeBike();
    makeHud();
    GameController::currentHighSpeedDuration = 1;
    step();
    engine::RectTransform* speed = rect("container/speed");
    ASSERT_FLOAT_EQ(speed->anchoredPosition.x, -65);
    // -70 is a position the HUD does not use itself. If the layout were written on each refresh,
    // the three steps below would put it back to -65, even though the changed duration keeps the
    // badge on throughout.
    speed->anchoredPosition.x = -70;
    GameController::currentHighSpeedDuration = 2;
    step(3);
    EXPECT_FLOAT_EQ(speed->anchoredPosition.x, -70);
}

TEST_F(InGameControllerTest, HighSpeedBadgeShowsTheRunningSecondsWithTheTranslatedTerm) {
    makeBike();
    makeHud();
    // The language is switched after the HUD is up but before the badge first appears, so the term
    // has to be looked up when the text is built. 3.46 is rounded to one decimal, giving 3.5.
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    GameController::currentHighSpeedDuration = 3.46f;
    step();
    EXPECT_TRUE(hud->highSpeedIsActive);
    EXPECT_EQ(shown("container/speed/highSpeed/value"), "3.5 Sekunden");
    EXPECT_FLOAT_EQ(rect("container/speed")->anchoredPosition.x, -65);
    EXPECT_EQ(image("container/speed/highSpeed/bg")->color, InGameController::greenColor);

    GameController::currentHighSpeedDuration = 0;
    step();
    EXPECT_FALSE(hud->highSpeedIsActive);
    EXPECT_FLOAT_EQ(rect("container/speed")->anchoredPosition.x, 2);
    EXPECT_EQ(image("container/speed/highSpeed/bg")->color, engine::Color::white());
}

TEST_F(InGameControllerTest, WrongLaneBadgeOnlyOnTwoWayRoads) {
    makeBike();
    makeHud();
    // The duration is above zero the whole time, so the lane type alone keeps the badge away for
    // these five frames. After the switch to two-way the same 2.04 brings it up, shown as 2.0.
    GameController::currentOppositeLaneDuration = 2.04f;
    step(5);
    EXPECT_FALSE(hud->wrongWayIsActive);
    EXPECT_FLOAT_EQ(rect("container/distance")->anchoredPosition.x, 2);

    ApplicationData::currentLaneType = LaneType::Twoway;
    step();
    EXPECT_TRUE(hud->wrongWayIsActive);
    EXPECT_EQ(shown("container/distance/wrongLane/value"), "2.0 seconds");
    EXPECT_FLOAT_EQ(rect("container/distance")->anchoredPosition.x, -65);

    GameController::currentOppositeLaneDuration = 0;
    step();
    EXPECT_FALSE(hud->wrongWayIsActive);
    EXPECT_FLOAT_EQ(rect("container/distance")->anchoredPosition.x, 2);
}

TEST_F(InGameControllerTest, LowQualityRefreshesAtMostFiveTimesASecondOfGameTime) {
    // Set before the HUD is made, because the limit is expected to be in force as soon as
    // makeHud() returns. The fixture starts at level 3, which does not limit refreshes.
    dc().setQualityLevel(1);
    makeBike();
    makeHud();
    EXPECT_TRUE(hud->isUIUpdatesLimited);
    std::vector<float> refreshes;
    for (int frame = 0; frame < 120; ++frame) {
        // The speed differs in each frame by a whole km/h, so a refresh is sure to change the
        // text. That makes a changed text a reliable sign that a refresh took place.
        car->currentSpeed = static_cast<float>(frame + 10);
        std::string before = shown("container/speed/value");
        step();
        if (shown("container/speed/value") != before) refreshes.push_back(engine::Time::time());
    }
    // 120 frames are two seconds, which hold ten intervals of 0.2 s. Where the first one falls
    // decides whether nine or ten refreshes are seen.
    ASSERT_GE(refreshes.size(), 9u);
    ASSERT_LE(refreshes.size(), 10u);
    for (size_t i = 1; i < refreshes.size(); ++i) {
        EXPECT_GE(refreshes[i] - refreshes[i - 1], 0.2f - 1e-5f);
        // A refresh can only happen on a frame, so a gap may run over 0.2 s by up to one frame.
        // The 1e-5 absorbs float error in the summed time.
        EXPECT_LE(refreshes[i] - refreshes[i - 1], 0.2f + kDt + 1e-5f);
    }
}

TEST_F(InGameControllerTest, LowQualityStopsRefreshingWhileTheGameTimeStands) {
    dc().setQualityLevel(1);
    makeBike();
    makeHud();
    car->currentSpeed = 40;
    step(15);
    ASSERT_EQ(shown("container/speed/value"), "40");

    engine::Time::setTimeScale(0);
    car->currentSpeed = 90;
    GameController::selfScore = 500;
    // 120 frames would allow about ten refreshes if the limiter counted real frames. With the time
    // scale at 0 the old speed and score must both stay.
    step(120);
    EXPECT_EQ(shown("container/speed/value"), "40");
    EXPECT_EQ(shown("container/score/value"), "0");

    engine::Time::setTimeScale(1);
    // Twelve frames make 0.2 s, so thirteen are enough for one refresh wherever the interval had
    // stopped.
    step(13);
    EXPECT_EQ(shown("container/speed/value"), "90");
    EXPECT_EQ(shown("container/score/value"), "500");
}

TEST_F(InGameControllerTest, HighQualityRefreshesEveryFrameEvenWithTheGameTimeStopped) {
    makeBike();
    makeHud();
    EXPECT_FALSE(hud->isUIUpdatesLimited);
    engine::Time::setTimeScale(0);
    for (float speed : {10.0f, 11.0f, 12.0f}) {
        car->currentSpeed = speed;
        step();
        EXPECT_EQ(shown("container/speed/value"), std::to_string(static_cast<int>(speed)));
    }
}

TEST_F(InGameControllerTest, SpeedUnitChangeRewritesTheUnitsAtOnceAndTheValuesNextRefresh) {
    makeBike(0, 1500);
    makeHud();
    car->currentSpeed = 100;
    step();
    ASSERT_EQ(shown("container/speed/value"), "100");

    dc().setSpeedUnitKMH(false);
    // Checked without a step in between: the unit labels follow the setting's change directly,
    // while the number still reads 100 until the next refresh turns it into 63.
    EXPECT_EQ(shown("container/speed/unit"), "mph");
    EXPECT_EQ(shown("container/distance/unit"), "MI");
    EXPECT_EQ(shown("container/speed/value"), "100");
    step();
    EXPECT_EQ(shown("container/speed/value"), "63");
    EXPECT_EQ(shown("container/distance/value"), "0.93");

    // A disabled HUD no longer listens.
    hud->setEnabled(false);
    dc().setSpeedUnitKMH(true);
    EXPECT_EQ(shown("container/speed/unit"), "mph");
}

TEST_F(InGameControllerTest, StaysDarkUntilTheRaceSwitchesItOn) {
    makeBike();
    makeHud(false);
    car->currentSpeed = 55;
    step(3);
    EXPECT_EQ(shown("container/speed/value"), "0");
    // The hook is already registered although the HUD has never been enabled. It has to be, since
    // calling it is what switches the HUD on.
    ASSERT_TRUE(RaceHooks::startTimer);
    RaceHooks::startTimer();
    step();
    EXPECT_TRUE(hud->enabled());
    EXPECT_EQ(shown("container/speed/value"), "55");
    EXPECT_EQ(InGameController::instance(), hud);
}

TEST_F(InGameControllerTest, RaceHooksSwitchTheContainerAndAreClearedWithTheHud) {
    makeBike();
    makeHud();
    ASSERT_TRUE(RaceHooks::hideUI && RaceHooks::displayUI);
    RaceHooks::hideUI();
    EXPECT_FALSE(object("container")->activeSelf());
    RaceHooks::displayUI();
    EXPECT_TRUE(object("container")->activeSelf());

    engine::Destroy(hud->gameObject());
    // Destruction takes effect during the step, so the hooks are checked after it. A hook left
    // behind would point at a HUD that no longer exists.
    step();
    EXPECT_FALSE(RaceHooks::startTimer);
    EXPECT_FALSE(RaceHooks::hideUI);
    EXPECT_FALSE(RaceHooks::displayUI);
    EXPECT_FALSE(RaceHooks::displayBrokenGlass);
    EXPECT_FALSE(RaceHooks::playNearMissAnimation);
    EXPECT_TRUE(InGameController::screenTimerEnded.empty());
}

TEST_F(InGameControllerTest, AnOldHudGoingAwayLeavesTheNewOnesHooks) {
    makeBike();
    InGameController* old = makeHud();
    // makeHud() moves the fixture's hud pointer to the new screen, so the old one is kept in its
    // own variable. The new HUD takes over the hooks, and the old one must not clear them when it
    // goes.
    InGameController* fresh = makeHud();
    engine::Destroy(old->gameObject());
    step();
    ASSERT_TRUE(RaceHooks::hideUI);
    RaceHooks::hideUI();
    EXPECT_FALSE(GetChild::Object(fresh->gameObject(), "container")->activeSelf());
    EXPECT_EQ(InGameController::screenTimerEnded.size(), 2u);
}

TEST_F(InGameControllerTest, WithoutABikeTheHudShowsZeros) {
    makeHud();
    // The score does not come from the bike, so it still shows 12 while speed and distance fall
    // back to zero.
    GameController::selfScore = 12;
    step();
    EXPECT_EQ(shown("container/speed/value"), "0");
    EXPECT_EQ(shown("container/distance/value"), "0.00");
    EXPECT_EQ(shown("container/score/value"), "12");
}

}  // namespace
