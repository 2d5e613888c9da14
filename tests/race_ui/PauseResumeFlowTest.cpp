#include <ostream>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Time.h"
#include "race/InputController.h"
#include "race/RaceFixture.h"
#include "race_ui/GameOverController.h"
#include "race_ui/InGameController.h"
#include "race_ui/PauseController.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// What a player does, in the shipped race scene with all its screens.
enum class Act {
    Pause,               // the pause button
    Resume,              // the pause panel's resume
    Back,                // the device back key
    RestartFromPause,    // the pause panel's restart, confirmed
    EndRun,              // the run ends at once (a crash without continue, a failed mission)
    RestartFromResults,  // the results' restart
};

const char* name(Act a) {
    switch (a) {
        case Act::Pause: return "pause";
        case Act::Resume: return "resume";
        case Act::Back: return "back";
        case Act::RestartFromPause: return "restart(pause)";
        case Act::EndRun: return "end";
        case Act::RestartFromResults: return "restart(results)";
    }
    return "?";
}

struct Move {
    int framesBefore;  // frames stepped before the act, counted from go or from the previous act
    Act act;
};

struct FlowCase {
    const char* label;
    std::vector<Move> moves;
};
void PrintTo(const FlowCase& c, std::ostream* os) {
    *os << c.label << ":";
    for (const Move& m : c.moves) *os << " +" << m.framesBefore << " " << name(m.act);
}

class PauseResumeFlowTest : public RaceFixture, public ::testing::WithParamInterface<FlowCase> {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
        dc().setControlMode(ControlMode::GYRO);
        dc().setAccelerationMode(AccelerationMode::MANUEL);
    }
    void TearDown() override {
        engine::Time::setTimeScale(1);
        RaceFixture::TearDown();
    }

    void act(Act a) {
        switch (a) {
            case Act::Pause: input.tap("PauseButton"); break;  // refused while the button is hidden
            case Act::Resume: pause.tap("container/resumeButton"); break;
            case Act::Back:
                engine::Input::tapKey(engine::KeyCode::Escape);
                step();
                break;
            case Act::RestartFromPause:
                if (pause.tap("container/restartButton")) {
                    ScreenDriver popup = ScreenDriver::find("Popup/container");
                    step();  // the popup opens at the end of the frame
                    ASSERT_TRUE(popup.shown("")) << "the restart asks first";
                    ASSERT_TRUE(popup.tap("buttons/1"));
                }
                break;
            case Act::EndRun: GameController::instance()->displayGameOver(); break;
            case Act::RestartFromResults: results.tap("buttons/restart"); break;
        }
    }

    static bool left() { return engine::SceneManager::activeSceneName() != "game"; }
    // Running: the race clock moves and the player can pause again. Finished: the results show.
    bool running() const {
        if (left()) return false;
        return GameController::gameStatus() == GameStatus::INGAME && engine::Time::timeScale() == 1 &&
               input.shown("PauseButton") && !pause.shown("container");
    }
    bool finished() const {
        return left() || (GameController::gameStatus() == GameStatus::GAMEOVER && results.shown(""));
    }

    // Loads the shipped race scene with every screen, as the map screen does, and finds its widgets.
    void load(GameType type) {
        startRace(type, "bike05", false, true);
        input = ScreenDriver::find("Canvas/Input");
        pause = ScreenDriver::find("PausePanel");
        results = ScreenDriver::find("GameOver/container");
    }

    ScreenDriver input{nullptr};
    ScreenDriver pause{nullptr};
    ScreenDriver results{nullptr};
};

TEST_P(PauseResumeFlowTest, EveryWayOfPausingEndsInARunningOrFinishedRace) {
    load(GameType::FreeRide);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 60 * 5)) << "go";

    for (const Move& m : GetParam().moves) {
        step(m.framesBefore);
        act(m.act);
        if (HasFatalFailure() || left()) break;
    }
    if (left()) {
        EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu") << "the back key on the results goes home";
        return;
    }
    // Whatever was left open, a player who taps resume once more gets the race back within the
    // countdown; without anything open it must come back by itself.
    if (pause.shown("container")) pause.tap("container/resumeButton");
    EXPECT_TRUE(stepUntil([&] { return running() || finished(); }, 60 * 3))
        << "status " << enumName(GameController::gameStatus()) << ", time scale " << engine::Time::timeScale();
    if (running()) {
        const float clock = GameController::gameTime();
        step(30);
        EXPECT_GT(GameController::gameTime(), clock) << "the race clock runs";
    }
}

// Go's own fade lasts half a second (0.2 s hold, 0.1 s fade, 0.2 s rest); the cases act inside it,
// at its edge and after it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PauseResumeFlowTest,
    ::testing::Values(
        FlowCase{"PauseAndResumeRightAfterGo", {{1, Act::Pause}, {1, Act::Resume}}},
        FlowCase{"PauseInGosFadeResumeLater", {{10, Act::Pause}, {60, Act::Resume}}},
        FlowCase{"PauseAtTheFadesEnd", {{29, Act::Pause}, {2, Act::Resume}}},
        FlowCase{"PauseAfterTheFade", {{60, Act::Pause}, {5, Act::Resume}}},
        FlowCase{"BackKeyPausesAndResumesInTheFade", {{5, Act::Back}, {2, Act::Back}}},
        FlowCase{"BackKeyTwiceAfterAResumeInTheFade", {{5, Act::Pause}, {1, Act::Resume}, {1, Act::Back}, {1, Act::Back}}},
        FlowCase{"PauseAgainRightAfterTheResumedGo", {{3, Act::Pause}, {1, Act::Resume}, {90, Act::Pause}, {1, Act::Resume}}},
        FlowCase{"RestartFromPauseInTheFade", {{5, Act::Pause}, {1, Act::RestartFromPause}}},
        FlowCase{"RestartFromPauseThenPauseInTheNewFade",
                 {{5, Act::Pause}, {1, Act::RestartFromPause}, {150, Act::Pause}, {1, Act::Resume}}},
        FlowCase{"RestartFromTheResultsInTheFade", {{5, Act::EndRun}, {1, Act::RestartFromResults}}},
        FlowCase{"RestartFromTheResultsAfterTheFade", {{60, Act::EndRun}, {10, Act::RestartFromResults}}},
        FlowCase{"BackKeyOnTheResultsInTheFadeGoesHome", {{5, Act::EndRun}, {1, Act::Back}}},
        FlowCase{"RunEndsInTheFade", {{5, Act::EndRun}}}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.label); });

// The first countdown of a career race fades its go for 1.3 s; a pause inside it resumes too.
TEST_F(PauseResumeFlowTest, CareerStartsLongGoFadeResumesAfterAPause) {
    load(GameType::Racing);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 60 * 8));
    step(30);
    ASSERT_TRUE(InGameController::instance()->isTimerRunning()) << "still inside go's fade";
    ASSERT_TRUE(input.tap("PauseButton"));
    EXPECT_TRUE(pause.shown("container"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    ASSERT_TRUE(pause.tap("container/resumeButton"));
    EXPECT_FALSE(pause.shown("container"));
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED) << "until the new countdown's go";
    EXPECT_TRUE(stepUntil([&] { return running(); }, 60 * 3));
}

}  // namespace
