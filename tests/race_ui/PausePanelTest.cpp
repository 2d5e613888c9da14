/*
 * Checks the pause panel first alone, created from its prefab, and then within a running race. The
 * lone panel gets its figures from the static finals of GameController: a test writes them, calls
 * display and reads the texts back. While it exists, the panel also fills slots in RaceHooks
 * through which the race opens and closes it. Whether it is open is kept in a static flag, so
 * hiding, deactivating and destroying the panel must each clear it. The race tests follow a pause
 * from the input's button to the end of the resume countdown and record the events raised on the
 * way.
 */
#include <string>
#include <vector>

#include "platform/Localization.h"
#include "core/GetChild.h"
#include "race/RaceFixture.h"
#include "race_ui/HudFixture.h"
#include "race_ui/PauseController.h"
#include "support/EngineFixture.h"

namespace {

class PausePanelTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        // A static that outlives a single test. One test below switches it to one-way, so each
        // test starts by setting it again.
        ApplicationData::currentLaneType = LaneType::Twoway;
        panel = engine::Instantiate("UI/PausePanel")->GetComponent<PauseController>();
        ASSERT_NE(panel, nullptr);
    }

    // A missing widget yields a readable marker with its path, so the comparison fails with a
    // clear message instead of dereferencing null.
    std::string shown(const std::string& path) const {
        engine::Text* t = GetChild::Text(panel->gameObject(), path);
        return t ? t->text : "<missing " + path + ">";
    }
    engine::GameObject* object(const std::string& path) const { return GetChild::Object(panel->gameObject(), path); }

    PauseController* panel = nullptr;
};

// One row of the figures table: the first six values go into the race, the last six are the texts
// the panel must show for them.
struct FiguresCase {
    float score, km;
    int32_t nearPasses;
    float highSpeed, frontLift, wrongLane;
    const char *scoreText, *distanceText, *nearPassText, *highSpeedText, *frontLiftText, *wrongLaneText;
};
// Found by GoogleTest through the argument's type, so a failing case is named by its figures
// instead of its raw bytes.
void PrintTo(const FiguresCase& c, std::ostream* os) {
    *os << "score " << c.scoreText << ", distance " << c.distanceText;
}

class PauseFiguresTest : public PausePanelTest, public ::testing::WithParamInterface<FiguresCase> {};

TEST_P(PauseFiguresTest, ShowsTheRunsFrozenFigures) {
    const FiguresCase& c = GetParam();
    GameController::finalScore = c.score;
    GameController::finalDistance = c.km;
    GameController::finalNearPassCount = c.nearPasses;
    GameController::finalHighspeedDuration = c.highSpeed;
    GameController::finalFrontliftDuration = c.frontLift;
    GameController::finalWrongLaneDuration = c.wrongLane;
    // No frame is stepped before the texts are read, so display has to fill them itself, from
    // figures written beforehand.
    panel->display();
    EXPECT_EQ(shown("container/score/value"), c.scoreText);
    EXPECT_EQ(shown("container/distance/value"), c.distanceText);
    EXPECT_EQ(shown("container/nearPass/value"), c.nearPassText);
    EXPECT_EQ(shown("container/highSpeed/value"), c.highSpeedText);
    EXPECT_EQ(shown("container/frontLift/value"), c.frontLiftText);
    EXPECT_EQ(shown("container/wrongLane/value"), c.wrongLaneText);
}

// The rows sit around the rounding edges. A score of 1234567.6 becomes 1,234,568 while 999.4 stays
// 999 without a separator, and near passes are not grouped, so 1203 stays as it is. Distances and
// durations keep one decimal: 2.46 gives 2.5, 0.96 gives 1.0, 0.05 gives 0.1 and 0.04 gives 0.0.
INSTANTIATE_TEST_SUITE_P(
    Values, PauseFiguresTest,
    ::testing::Values(FiguresCase{0, 0, 0, 0, 0, 0, "0", "0.0 KM", "0", "0.0 seconds", "0.0 seconds", "0.0 seconds"},
                      FiguresCase{28000, 2.46f, 17, 12.34f, 3.06f, 0.94f, "28,000", "2.5 KM", "17", "12.3 seconds",
                                  "3.1 seconds", "0.9 seconds"},
                      FiguresCase{1234567.6f, 105.04f, 1203, 61, 0.05f, 120.5f, "1,234,568", "105.0 KM", "1203",
                                  "61.0 seconds", "0.1 seconds", "120.5 seconds"},
                      FiguresCase{999.4f, 0.96f, 1, 0.04f, 0, 0, "999", "1.0 KM", "1", "0.0 seconds", "0.0 seconds",
                                  "0.0 seconds"}));

TEST_F(PausePanelTest, SecondsTermIsTranslated) {
    ASSERT_TRUE(engine::Localization::setCurrent("de"));
    GameController::finalHighspeedDuration = 4.5f;
    panel->display();
    // Only the word is translated; the number keeps its decimal point in German.
    EXPECT_EQ(shown("container/highSpeed/value"), "4.5 Sekunden");
    EXPECT_EQ(shown("container/frontLift/value"), "0.0 Sekunden");
}

TEST_F(PausePanelTest, WrongLaneRowOnlyOnTwoWayRoads) {
    panel->display();
    EXPECT_TRUE(object("container/wrongLane")->activeSelf());
    panel->hide();
    ApplicationData::currentLaneType = LaneType::Oneway;
    // The row is decided anew at each display, so the same panel follows a change of road type.
    panel->display();
    EXPECT_FALSE(object("container/wrongLane")->activeSelf());
    EXPECT_TRUE(object("container/score")->activeSelf());
}

TEST_F(PausePanelTest, OpensAndClosesThroughTheRaceHooks) {
    // The slots are checked before the calls below go through them.
    ASSERT_TRUE(RaceHooks::displayPause && RaceHooks::hidePause && RaceHooks::isPauseOpen);
    EXPECT_FALSE(object("container")->activeSelf());
    EXPECT_FALSE(RaceHooks::isPauseOpen());
    RaceHooks::displayPause();
    EXPECT_TRUE(PauseController::isOpen);
    EXPECT_TRUE(RaceHooks::isPauseOpen());
    EXPECT_TRUE(object("container")->activeSelf());
    RaceHooks::hidePause();
    EXPECT_FALSE(PauseController::isOpen);
    EXPECT_FALSE(object("container")->activeSelf());
    EXPECT_EQ(PauseController::instance(), panel);
}

TEST_F(PausePanelTest, SwitchingThePanelObjectOffClosesIt) {
    panel->display();
    panel->gameObject()->SetActive(false);
    EXPECT_FALSE(PauseController::isOpen);
    // Activating the object again must not reopen the panel; only display does that.
    panel->gameObject()->SetActive(true);
    EXPECT_FALSE(PauseController::isOpen);
}

TEST_F(PausePanelTest, DestroyedPanelTakesItsHooksAlong) {
    panel->display();
    engine::Destroy(panel->gameObject());
    // Destruction takes effect during the frame, so the slots and the flag are read after it.
    step();
    EXPECT_FALSE(RaceHooks::displayPause);
    EXPECT_FALSE(RaceHooks::isPauseOpen);
    EXPECT_FALSE(PauseController::isOpen);
}

TEST_F(PausePanelTest, AButtonWithoutARaceInputOnlyLogs) {
    panel->display();
    // The click itself succeeds, because the button works; with no race input to pass it to, the
    // panel writes a log entry and does nothing else.
    EXPECT_TRUE(GetChild::Button(panel->gameObject(), "container/resumeButton")->click());
    EXPECT_TRUE(engine::Debug::contains("PauseController: the race has no input"));
}

// The whole pause: the input's pause button, the panel, its resume button, the countdown.
class PauseFlowTest : public RaceFixture {
protected:
    // The HUD and the panel are in place and the listeners attached before the countdown starts,
    // so the "started" event is recorded too. The extra 30 frames put the tests clearly past the
    // go.
    void SetUp() override {
        RaceFixture::SetUp();
        startRace(GameType::FreeRide);
        ASSERT_NE(freshScreen<InGameController>("UI/HUD"), nullptr);
        panel = freshScreen<PauseController>("UI/PausePanel");
        ASSERT_NE(panel, nullptr);
        GameController::gamePaused.add([this] { events.push_back("paused"); });
        GameController::gameResumed.add([this] { events.push_back("resumed"); });
        GameController::gameStarted.add([this] { events.push_back("started"); });
        RaceHooks::startTimer();
        ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 300));
        step(30);
    }

    engine::Button* button(const std::string& path) const { return GetChild::Button(panel->gameObject(), path); }

    PauseController* panel = nullptr;
    std::vector<std::string> events;
};

TEST_F(PauseFlowTest, ResumeButtonRunsTheCountdownOnRealTimeThenTheRaceGoesOn) {
    // Writes the running score, not the final one the panel reads, so the pause has to carry it
    // over before the panel opens. The fraction is dropped in the text: 4321.3 shows as 4,321.
    GameController::selfScore = 4321.3f;
    InputController::instance()->pauseClicked();
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_TRUE(PauseController::isOpen);
    EXPECT_TRUE(GetChild::Object(panel->gameObject(), "container")->activeSelf());
    EXPECT_EQ(GetChild::Text(panel->gameObject(), "container/score/value")->text, "4,321");

    step(120);  // the panel holds the race
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    const float gameTime = engine::Time::time();

    ASSERT_TRUE(button("container/resumeButton")->click());
    EXPECT_FALSE(PauseController::isOpen);
    EXPECT_FALSE(GetChild::Object(panel->gameObject(), "container")->activeSelf());
    // Resuming closes the panel at once, but the race stays paused until the new countdown ends.
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    // Measured on the unscaled clock, since the time scale is zero and the game clock would show
    // no time passing.
    const double start = engine::Time::unscaledTimeDouble();
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 300));
    // The status is only looked at between frames, so the 1.4 seconds may be off by one fixed
    // step.
    EXPECT_NEAR(engine::Time::unscaledTimeDouble() - start, 1.4, engine::Engine::kFixedStep + 1e-6);
    EXPECT_FLOAT_EQ(engine::Time::time(), gameTime);  // the game clock stood through the countdown
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    // The exact list shows that the countdown after a pause raises "resumed" and not a second
    // "started".
    EXPECT_EQ(events, (std::vector<std::string>{"started", "paused", "resumed"}));
    EXPECT_TRUE(InputController::instance()->pauseButtonGO->activeSelf());
}

TEST_F(PauseFlowTest, PanelButtonsRaiseTheInputsEvents) {
    std::vector<std::string> raised;
    InputController::restartPressed.add([&] { raised.push_back("restart"); });
    InputController::homePressed.add([&] { raised.push_back("home"); });
    InputController::settingsPressed.add([&] { raised.push_back("settings"); });
    // Opened directly, without pausing the race, since only the forwarding of the clicks matters
    // here.
    panel->display();
    button("container/settingsButton")->click();
    button("container/homeButton")->click();
    button("container/restartButton")->click();
    // The clicks come in a different order than the listeners were added, so a button wired to the
    // wrong event would show up.
    EXPECT_EQ(raised, (std::vector<std::string>{"settings", "home", "restart"}));
}

}  // namespace
