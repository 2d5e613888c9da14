/*
 * Plays missions in the race scene and checks that the bar, the results screen and the stored
 * mission id agree. A test calls ride to store the mission and load the race, go to pass the
 * countdown, then writes the static counters of GameController itself, so one more frame decides
 * the mission without any riding. ride has to come first because it fills bar, which the ui and
 * icon helpers dereference. Moving on to the next mission brings a new bar, so that test fetches
 * the instance again.
 */
#include <string>
#include <vector>

#include "core/GetChild.h"
#include "platform/Localization.h"
#include "platform/UI.h"
#include "race/RaceFixture.h"
#include "race_ui/GameOverController.h"
#include "race_ui/Mission.h"
#include "race_ui/MissionsManager.h"
#include "race_ui/MissionsUIController.h"
#include "support/ScreenDriver.h"

namespace {

// A mission race in the shipped race scene with every race screen, the 100 missions and
// English texts; the controls tutorial and its tips have been seen already.
class MissionBarTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        manager = engine::GameObject::create("MissionsManager")->AddComponent<MissionsManager>();
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
    }

    // The id is stored before the race starts because the bar shows its mission as soon as the
    // scene is up: tests read the title right after ride, without another step. A failed assertion
    // here leaves ride only, not the calling test.
    void ride(int32_t mission, GameType type = GameType::Missions) {
        dc().setCurrentMissionId(mission);
        startRace(type, "bike05", false, true);
        bar = MissionsUIController::instance();
        ASSERT_NE(bar, nullptr);
    }
    // The HUD's countdown runs to its end; the race is on.
    void go() {
        ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 600));
        // One frame with the race running, in which the manager makes its first report and the
        // counters appear.
        step();
    }
    // Adding a half before the cast rounds to the nearest frame, so a quotient a hair under a
    // whole number doesn't lose one.
    void seconds(float s) { step(static_cast<int>(s / kDt + 0.5f)); }

    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(bar->gameObject()); }
    static testsupport::ScreenDriver results() { return testsupport::ScreenDriver::find("GameOver"); }
    bool iconOn(const char* name) const { return GetChild::Image(bar->gameObject(), "container", name)->enabled(); }
    // Lists the lit icons in a fixed order, so comparing the whole list also proves that the other
    // icons are off.
    std::vector<std::string> iconsOn() const {
        std::vector<std::string> on;
        for (const char* name : {"iconCheck", "iconRocket", "iconFailed"})
            if (iconOn(name)) on.emplace_back(name);
        return on;
    }

    MissionsManager* manager = nullptr;
    MissionsUIController* bar = nullptr;
};

TEST_F(MissionBarTest, TheRaceSceneHoldsTheBarAndItsHooks) {
    ride(3, GameType::FreeRide);
    EXPECT_EQ(GameController::instance()->missionsUIController.get(), bar);
    EXPECT_TRUE(RaceHooks::showMissionStats);
    EXPECT_TRUE(MissionsManager::setMissionStats);
    EXPECT_TRUE(MissionsManager::missionDecided);
    // Outside the missions mode the bar stays off.
    EXPECT_FALSE(bar->enabled());
    EXPECT_FALSE(ui().shown("container"));

    // Leaving the race must empty the hooks, or later calls would reach a bar that went away with
    // its scene.
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    EXPECT_FALSE(RaceHooks::showMissionStats);
    EXPECT_FALSE(MissionsManager::setMissionStats);
    EXPECT_FALSE(MissionsManager::missionDecided);
}

TEST_F(MissionBarTest, ShowsTheMissionAndItsCountersFromTheFrameAfterEachFirstShows) {
    ride(8);  // Near miss 5 cars in 1 minutes at high speed without using brake
    EXPECT_TRUE(ui().shown("container"));
    EXPECT_EQ(ui().text("container/title"), "Near miss 5 cars in 1 minutes at high speed without using brake");
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconRocket"});
    for (const char* stat : {"timeLeft", "nearPass", "wrongLaneTime", "eliminatedPolice"})
        EXPECT_FALSE(ui().shown(std::string("container/") + stat)) << stat;

    go();
    EXPECT_TRUE(ui().shown("container/timeLeft"));
    EXPECT_TRUE(ui().shown("container/nearPass"));
    EXPECT_EQ(ui().text("container/timeLeft/value"), "0") << "the first report only shows the counter";
    EXPECT_FALSE(ui().shown("container/wrongLaneTime"));
    EXPECT_FALSE(ui().shown("container/eliminatedPolice"));

    // Three near misses stay short of the five required, so the mission remains undecided and its
    // counters keep updating.
    GameController::finalNearPassCount = 3;
    seconds(10);
    // A one-minute mission, after go's extra frame and ten more seconds, has slightly under 50
    // seconds left, and the counter reads 49 instead of rounding up.
    EXPECT_EQ(ui().text("container/timeLeft/value"), "49");
    EXPECT_EQ(ui().text("container/nearPass/value"), "3");
}

TEST_F(MissionBarTest, EachRuleFeedsItsOwnCounter) {
    struct Case {
        int32_t mission;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{4, "timeLeft"}, {5, "wrongLaneTime"}, {10, "eliminatedPolice"}, {11, "nearPass"}}) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        ride(c.mission);
        go();
        step();
        // Compares two truths for each counter: the expected one must show and the other three
        // must not.
        for (const char* stat : {"timeLeft", "nearPass", "wrongLaneTime", "eliminatedPolice"})
            EXPECT_EQ(ui().shown(std::string("container/") + stat), std::string(stat) == c.shown) << stat;
    }
}

TEST_F(MissionBarTest, TheBarsOwnOperationsActOnlyWhileItShows) {
    // No frame is stepped in this test, so what the bar shows comes from the direct calls below.
    ride(2);
    struct IconCase {
        const char* name;
        std::vector<std::string> on;
    };
    // The name "rocket" matches no icon and must switch them all off. It follows iconFailed, so a
    // call that was merely ignored would leave that icon lit and be noticed.
    for (const IconCase& c : std::vector<IconCase>{
             {"iconCheck", {"iconCheck"}}, {"iconFailed", {"iconFailed"}}, {"rocket", {}}, {"iconRocket", {"iconRocket"}}}) {
        bar->SetCurrentMissionsIcon(c.name);
        EXPECT_EQ(iconsOn(), c.on) << c.name;
    }

    bar->SetMissionStats("distance", 5);
    bar->SetMissionStats("near_pass", 4);
    // The first near_pass call brings the counter up; this second one is the value to be read
    // back, 6.
    bar->SetMissionStats("near_pass", 6);
    EXPECT_EQ(ui().text("container/nearPass/value"), "6");
    bar->ShowMissionStats(true);
    EXPECT_TRUE(ui().shown("container/nearPass"));
    bar->ShowMissionStats(false);
    EXPECT_FALSE(ui().shown("container/nearPass"));

    // Hidden, the bar keeps what it showed.
    bar->ShowMissionBar(false);
    bar->SetCurrentMissionsTitle("other");
    bar->SetCurrentMissionsIcon("iconFailed");
    bar->SetMissionStats("near_pass", 9);
    EXPECT_FALSE(ui().shown("container/nearPass"));
    // Mission 2's title and the rocket are back, so neither the title nor the failed icon passed
    // in meanwhile got through.
    bar->ShowMissionBar(true);
    EXPECT_EQ(ui().text("container/title"), "Near miss 1 buses at high speed");
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconRocket"});

    // With every mission won there is no bar to show.
    dc().setCurrentMissionId(101);
    bar->ShowMissionBar(true);
    EXPECT_FALSE(ui().shown("container"));
}

TEST_F(MissionBarTest, AFailedMissionEndsTheRunAtOnceAndARestartRidesItAgain) {
    ride(8);
    go();
    step(30);
    // Mission 8 forbids the brake, so this flag alone loses it on the next frame, and the results
    // open in that same frame.
    GameController::isBrakeUsed = true;
    step();
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconFailed"});
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    EXPECT_TRUE(GameController::instance()->isMissionFinished);
    EXPECT_TRUE(GameOverController::isOpen());
    EXPECT_EQ(results().text("container/title"), "Mission 8 failed");
    EXPECT_FALSE(results().shown("container/buttons/next"));
    // Three seconds is well beyond the one second a won mission takes to advance the id, so a
    // failed one is shown not to advance it at all.
    seconds(3);
    EXPECT_EQ(dc().currentMissionId(), 8);

    ASSERT_TRUE(results().tap("container/buttons/restart"));
    EXPECT_FALSE(GameOverController::isOpen());
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconRocket"});
    EXPECT_FALSE(ui().shown("container/timeLeft")) << "a new run starts with its counters hidden";
    EXPECT_FALSE(GameController::instance()->isMissionFinished);

    // The same mission, won this time.
    go();
    // Five near misses meet the goal exactly. Winning also depends on the restart having cleared
    // isBrakeUsed, which would otherwise fail the mission again.
    GameController::finalNearPassCount = 5;
    step();
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconCheck"});
    seconds(1.1f);
    EXPECT_EQ(dc().currentMissionId(), 9);
    EXPECT_EQ(results().text("container/title"), "Mission 8 completed!");
}

TEST_F(MissionBarTest, ACompletedMissionOpensTheResultsASecondLaterAndTheNextOneFollows) {
    ride(9);  // Reach 10000 score points
    go();
    // Exactly the required score, so reaching the goal counts and exceeding it isn't needed.
    GameController::selfScore = 10000;
    step();
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconCheck"});
    EXPECT_TRUE(GameController::instance()->isMissionFinished);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME) << "the status holds for that second";
    EXPECT_FALSE(GameOverController::isOpen());
    EXPECT_EQ(dc().currentMissionId(), 9);

    // Just past the one-second delay: the id, the game status and the results all change together
    // only now.
    seconds(1.05f);
    EXPECT_EQ(dc().currentMissionId(), 10);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::GAMEOVER);
    ASSERT_TRUE(GameOverController::isOpen());
    EXPECT_EQ(results().text("container/title"), "Mission 9 completed!");
    EXPECT_EQ(results().text("container/nextMissionTitle"), "Next Mission : Eliminate 1 police cars");
    EXPECT_TRUE(results().shown("container/buttons/next"));
    // The score still meets the goal during these seconds, so a check repeated on each frame would
    // push the id beyond 10.
    seconds(5);
    EXPECT_EQ(dc().currentMissionId(), 10) << "a mission advances the chain once";

    ASSERT_TRUE(results().tap("container/buttons/next"));
    step(2);
    // The next race has its own bar, and the old pointer must not be used after the change.
    bar = MissionsUIController::instance();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ApplicationData::currentGameType, GameType::Missions);
    EXPECT_EQ(ui().text("container/title"), "Eliminate 1 police cars");
    EXPECT_EQ(iconsOn(), std::vector<std::string>{"iconRocket"});
}

TEST_F(MissionBarTest, TheLastMissionWonLeavesNoNextMission) {
    ride(100);
    go();
    GameController::finalNearPassCount = 29;
    step();
    seconds(1.05f);
    // The id moves one past the last mission, which is how the state with every mission won is
    // stored.
    EXPECT_EQ(dc().currentMissionId(), 101);
    ASSERT_TRUE(GameOverController::isOpen());
    EXPECT_EQ(results().text("container/title"), "Mission 100 completed!");
    EXPECT_FALSE(results().shown("container/buttons/next"));
}

}  // namespace
