/*
 * Drives the in-race tutorial through the shipped race scene and checks what the player sees, what
 * the input reports and what is saved. The tests reach the tutorial through the RaceHooks
 * callables that the race scene fills in, and then through the TutorialController instance, whose
 * game object a ScreenDriver presses and reads. The controls lesson runs from step 1 to step 5,
 * and three separate tips open on request. Either begin() or the test itself must assign tutorial
 * before ui() and the other accessors are used. Time scale, input, preferences and hooks are
 * static state, so the order of calls inside a test matters.
 */
#include <cmath>
#include <string>
#include <vector>

#include "core/GetChild.h"
#include "platform/Input.h"
#include "platform/Localization.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/RaceFixture.h"
#include "race_ui/InGameController.h"
#include "race_ui/TutorialController.h"
#include "services/Analytics.h"
#include "support/ScreenDriver.h"

namespace {

// The name is searched together with its quotes, so racingTutorialStep1 cannot match inside a
// longer name such as racingTutorialStep10.
bool logged(const std::string& name) {
    for (const std::string& text : Kestrona::Analytics::Analytics::eventLog())
        if (text.find("\"" + name + "\"") != std::string::npos) return true;
    return false;
}

// A first free ride in the shipped race scene with every race screen, tilt steering and
// English texts: the controls tutorial opens when the start countdown ends.
class TutorialTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        // Tilt steering is what lets tilt() answer steps 3 and 4. The three tip flags below start
        // off, so a test that wants a tip pending has to turn it on itself, as the nitro test
        // does.
        dc().setControlMode(ControlMode::GYRO);
        dc().setAccelerationMode(AccelerationMode::MANUEL);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForFrontLift(false);
        dc().setShouldDisplayTutorialForNitro(false);
    }
    void TearDown() override {
        // The acceleration is static input state, so a tilt left over from one test would steer
        // the bike in the next.
        engine::Input::setAcceleration({});
        RaceFixture::TearDown();
    }

    // The race up to the end of its countdown, with the tutorial loaded as the race asks for it.
    void begin() {
        startRace(GameType::FreeRide, "bike05", false, true);
        // ASSERT_ macros leave only the function they stand in and need a void return type, so
        // begin() returns nothing and hands its result over in tutorial.
        ASSERT_TRUE(stepUntil([] { return TutorialController::instance() != nullptr; }, 600));
        tutorial = TutorialController::instance();
        step();
    }
    // The spotlight has opened and waits for the finger.
    void spotlit() { ASSERT_TRUE(stepUntil([this] { return ui().shown("eventButton"); }, 120)); }
    // A rider who went through the controls tutorial before.
    static void controlsTaught() {
        // A finished lesson leaves this same pair behind, the flag off and step 5 saved, as the
        // ordered-steps test checks after its last tilt.
        dc().setShouldDisplayTutorialForControls(false);
        engine::PlayerPrefs::store().setInt("tutorialStep", 5);
    }
    // Adding 0.5 before the cast rounds to the nearest whole number of steps; plain truncation
    // would lose one whenever s / kDt comes out slightly below a whole number.
    void realSeconds(float s) { step(static_cast<int>(s / kDt + 0.5f)); }
    // The tilt lasts for one step and is then levelled, so the tilt that completes step 3 does not
    // run on into step 4.
    void tilt(float x) {
        engine::Input::setAcceleration({x, 0, 0});
        step();
        engine::Input::setAcceleration({});
    }
    void backKey() {
        engine::Input::tapKey(engine::KeyCode::Escape);
        step();
    }

    // Built anew on each call from the current tutorial, so after a second begin() it looks at the
    // new race's object.
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(tutorial->gameObject()); }
    std::string description() const { return ui().text("controls/description"); }
    engine::Material& mask() const { return *tutorial->maskBackground->material; }
    engine::Vector2 catcherSize() const { return tutorial->eventButton->sizeDelta; }

    TutorialController* tutorial = nullptr;
};

// The hooks are tested as callables that are set or empty, before any tutorial object exists. With
// no instance they answer "not open" and step -1, and the two action hooks must return without
// needing one. Going to the main menu must empty them, so that no callable outlives the race
// scene.
TEST_F(TutorialTest, TheRaceSceneFillsTheTutorialHooksAndLoadsTheTemplateOnlyWhenNeeded) {
    startRace(GameType::FreeRide, "bike05", false, true);
    EXPECT_TRUE(RaceHooks::displayControlsTutorial);
    EXPECT_TRUE(RaceHooks::displayHighSpeedTip);
    EXPECT_TRUE(RaceHooks::displayFrontLiftTip);
    EXPECT_TRUE(RaceHooks::displayNitroTip);
    ASSERT_TRUE(RaceHooks::isTutorialOpen);
    EXPECT_TRUE(RaceHooks::closeActiveTutorial);
    ASSERT_TRUE(RaceHooks::tutorialStep);
    EXPECT_TRUE(RaceHooks::tutorialButtonClicked);
    EXPECT_EQ(TutorialController::instance(), nullptr);
    EXPECT_FALSE(RaceHooks::isTutorialOpen());
    EXPECT_EQ(RaceHooks::tutorialStep(), -1);
    RaceHooks::closeActiveTutorial();
    RaceHooks::tutorialButtonClicked();

    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    EXPECT_FALSE(RaceHooks::displayControlsTutorial);
    EXPECT_FALSE(RaceHooks::isTutorialOpen);
    EXPECT_FALSE(RaceHooks::tutorialStep);
}

TEST_F(TutorialTest, TheStepsComeInOrderWithTheHalvesOfTheirInstructions) {
    begin();
    EXPECT_TRUE(RaceHooks::isTutorialOpen());
    EXPECT_EQ(RaceHooks::tutorialStep(), 1);

    // 1: gas. The spotlight closes on the gas pedal, then the game slows down for the press.
    EXPECT_EQ(description(), "Hold the gas to speed up");
    EXPECT_EQ(tutorial->tutorialButton, TutorialButtons::GAS);
    EXPECT_TRUE(ui().shown("mask"));
    EXPECT_FALSE(ui().shown("eventButton"));
    spotlit();
    EXPECT_FLOAT_EQ(mask().GetFloat("_Radius"), 0.2f);
    // The material takes the centre as a colour, with x in red and y in green. Both are divided by
    // 1920, y after adding 420, so (1720, 160) gives 1720 / 1920, about 0.896, and 580 / 1920,
    // about 0.302.
    const engine::Color centre = mask().GetColor("_Center");
    EXPECT_NEAR(centre.r, 1720.0f / 1920.0f, 1e-5f);  // the gas pedal sits at (1720, 160)
    EXPECT_NEAR(centre.g, (160.0f + 420.0f) / 1920.0f, 1e-5f);
    EXPECT_EQ(catcherSize(), (engine::Vector2{113 * 300, 46 * 300}));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
    // The press ends the slowdown and hides the panel, but the step moves on only at the release,
    // here one second later and so still short of the three-second hold.
    ASSERT_TRUE(ui().press("eventButton"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_TRUE(InputController::isGasPressed);
    EXPECT_FALSE(ui().shown("mask"));
    EXPECT_FALSE(ui().shown("controls"));
    realSeconds(1);
    ASSERT_TRUE(ui().release("eventButton"));
    EXPECT_FALSE(InputController::isGasPressed);

    // 2: brake, on the left of the screen; the catch button is as large as on the right.
    EXPECT_EQ(RaceHooks::tutorialStep(), 2);
    EXPECT_TRUE(ui().shown("controls"));
    EXPECT_EQ(description(), "Hold the brake to slow down");
    EXPECT_EQ(tutorial->tutorialButton, TutorialButtons::BRAKE);
    spotlit();
    EXPECT_NEAR(mask().GetColor("_Center").r, 200.0f / 1920.0f, 1e-5f);
    EXPECT_EQ(catcherSize(), (engine::Vector2{113 * 300, 46 * 300}));
    ASSERT_TRUE(ui().press("eventButton"));
    EXPECT_TRUE(InputController::isBrakePressed);
    ASSERT_TRUE(ui().release("eventButton"));

    // 3: steer right by tilting, slowed down; the bike icon comes out and the phone leans.
    EXPECT_EQ(RaceHooks::tutorialStep(), 3);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.3f);
    EXPECT_EQ(description(), "Tilt your phone to the right to steer right");
    EXPECT_TRUE(ui().shown("controls/phone/bike"));
    for (const char* hidden : {"controls/hint", "controls/gas/highlight", "controls/brake/highlight", "controls/gas/label",
                               "controls/brake/label"})
        EXPECT_FALSE(ui().shown(hidden)) << hidden;
    realSeconds(1);
    // Angles are read back between 0 and 360, so a lean of 10 degrees to the right shows as 350,
    // and the lean to the left in step 4 as 10.
    EXPECT_NEAR(ui().object("controls/phone")->transform().localEulerAngles().z, 350.0f, 0.5f);
    EXPECT_NEAR(tutorial->carIconGO->anchoredPosition.x, 100.0f, 0.5f);
    tilt(-0.5f);
    EXPECT_EQ(RaceHooks::tutorialStep(), 3) << "the wrong way does not count";
    tilt(0.5f);

    // 4: steer left.
    EXPECT_EQ(RaceHooks::tutorialStep(), 4);
    EXPECT_EQ(description(), "Tilt your phone to the left to steer left");
    realSeconds(1.05f);
    EXPECT_NEAR(tutorial->carIconGO->anchoredPosition.x, -100.0f, 0.5f);
    EXPECT_NEAR(ui().object("controls/phone")->transform().localEulerAngles().z, 10.0f, 0.5f);
    tilt(-0.5f);

    // 5: done for good.
    EXPECT_EQ(RaceHooks::tutorialStep(), 5);
    EXPECT_FALSE(RaceHooks::isTutorialOpen());
    EXPECT_FALSE(ui().shown("controls"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(dc().shouldDisplayTutorialForControls());
    // The default of 1 differs from the expected 5, so a key that was never written fails here.
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("tutorialStep", 1), 5);
    for (const char* event : {"racingTutorialStep1", "racingTutorialStep2", "racingTutorialStep3", "racingTutorialCompleted"})
        EXPECT_TRUE(logged(event)) << event;
}

// Samples lie 0.75 real seconds apart, which at a time scale of 0.1 is only 0.075 game seconds, so
// a blink of the same length on game time would not keep up. Only neighbours are compared, since
// the first sample may fall in either phase. The label's alpha has to follow the highlight: 1 when
// lit, 128 / 255 or about 0.502 when not.
TEST_F(TutorialTest, TheGasStepBlinksOnRealTimeWhileTheGameIsSlowedDown) {
    begin();
    spotlit();
    std::vector<bool> lit;
    std::vector<float> alpha;
    for (int i = 0; i < 4; ++i) {
        lit.push_back(ui().shown("controls/gas/highlight"));
        alpha.push_back(GetChild::Text(tutorial->gameObject(), "controls/gas/label/text")->color.a);
        realSeconds(0.75f);
    }
    EXPECT_EQ(lit.front(), !lit[1]);
    EXPECT_EQ(lit[1], !lit[2]);
    EXPECT_EQ(lit[2], !lit[3]);
    for (size_t i = 0; i < lit.size(); ++i) EXPECT_NEAR(alpha[i], lit[i] ? 1.0f : 128.0f / 255.0f, 1e-5f);
}

// The hold is checked from both sides of its limit: after 2.9 s step 1 still stands, and 0.2 s
// more, 3.1 s in all, moves it on.
TEST_F(TutorialTest, HoldingAPedalThreeSecondsAdvancesAndAQuickReleaseCancelsThatWait) {
    begin();
    spotlit();
    ASSERT_TRUE(ui().press("eventButton"));
    realSeconds(2.9f);
    EXPECT_EQ(RaceHooks::tutorialStep(), 1);
    realSeconds(0.2f);
    EXPECT_EQ(RaceHooks::tutorialStep(), 2) << "held past 3 s, the step moves on without a release";
    EXPECT_FALSE(ui().release("eventButton")) << "the catch button went with the step";

    // The brake is let go at once; the gas step's wait is gone, so the next step waits for its press.
    spotlit();
    ASSERT_TRUE(ui().press("eventButton"));
    realSeconds(0.5f);
    ASSERT_TRUE(ui().release("eventButton"));
    EXPECT_EQ(RaceHooks::tutorialStep(), 3);
    // Five seconds outlast the three-second hold, so a wait left over from the released brake
    // would show up here as step 4.
    realSeconds(5);
    EXPECT_EQ(RaceHooks::tutorialStep(), 3);
}

// One back key settles one step, whether that step wants a pedal or a tilt. The first key comes
// before the spotlight has opened, so the catch button need not be on screen.
TEST_F(TutorialTest, TheBackKeyPlaysAPedalPressOrTakesASteeringStepAsDone) {
    begin();
    backKey();
    EXPECT_EQ(RaceHooks::tutorialStep(), 2) << "step 1 as a press and release of the gas";
    EXPECT_FALSE(InputController::isGasPressed);
    backKey();
    EXPECT_EQ(RaceHooks::tutorialStep(), 3);
    backKey();
    EXPECT_EQ(RaceHooks::tutorialStep(), 4) << "no tilt needed";
    backKey();
    EXPECT_EQ(RaceHooks::tutorialStep(), 5);
    EXPECT_FALSE(RaceHooks::isTutorialOpen());
    EXPECT_NE(GameController::gameStatus(), GameStatus::PAUSED) << "the back key went to the tutorial, not the pause";
}

TEST_F(TutorialTest, ARaceLeftHalfWayTeachesTheControlsFromTheStartNextTime) {
    begin();
    backKey();
    backKey();
    ASSERT_EQ(RaceHooks::tutorialStep(), 3);
    // Progress inside the lesson is not saved: the stored step still reads 1 while the lesson
    // stands at 3, which is why the second begin() opens at the gas again.
    EXPECT_EQ(engine::PlayerPrefs::store().getInt("tutorialStep", 1), 1);
    begin();
    EXPECT_EQ(RaceHooks::tutorialStep(), 1);
    EXPECT_EQ(description(), "Hold the gas to speed up");
}

TEST_F(TutorialTest, TheHighSpeedTipClosesByItsButtonAndRestartsTheCountdown) {
    controlsTaught();
    startRace(GameType::FreeRide, "bike05", false, true);
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 600));
    engine::GameObject* pause = engine::GameObject::Find("Canvas/Input/PauseButton");
    ASSERT_NE(pause, nullptr);
    // Checked as shown before the tip opens, so that finding the button hidden afterwards can be
    // put down to the tip.
    EXPECT_TRUE(pause->activeSelf());

    RaceHooks::displayHighSpeedTip();
    tutorial = TutorialController::instance();
    ASSERT_NE(tutorial, nullptr);
    step();
    EXPECT_TRUE(ui().shown("highSpeed"));
    EXPECT_FALSE(ui().shown("controls")) << "the controls were taught already";
    EXPECT_TRUE(RaceHooks::isTutorialOpen());
    EXPECT_FALSE(pause->activeSelf());

    ASSERT_TRUE(ui().tap("highSpeed/close"));
    EXPECT_FALSE(ui().shown("highSpeed"));
    EXPECT_FALSE(dc().shouldDisplayTutorialForHighSpeed());
    EXPECT_TRUE(logged("tutorial100KmButtonClicked"));
    EXPECT_TRUE(InGameController::instance()->isTimerRunning());
}

TEST_F(TutorialTest, TheNitroTipWaitsForThePressAndClearsTheRacesPendingTip) {
    controlsTaught();
    // Set before the race starts, so that the race comes up with its nitro tip pending, as the
    // check after the countdown needs.
    dc().setShouldDisplayTutorialForNitro(true);
    startRace(GameType::FreeRide, "bike05", false, true);
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 600));
    ASSERT_TRUE(GameController::willDisplayTutorialForNitro);

    RaceHooks::displayNitroTip();
    tutorial = TutorialController::instance();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(ui().shown("nitro"));
    EXPECT_EQ(tutorial->tutorialButton, TutorialButtons::NITRO);
    spotlit();
    EXPECT_NEAR(mask().GetColor("_Center").r, 1720.0f / 1920.0f, 1e-5f);
    EXPECT_EQ(catcherSize(), (engine::Vector2{111.5f * 300, 44.5f * 300}));

    // Another near pass only tells the input again; the panel and its spotlight stay.
    RaceHooks::displayNitroTip();
    EXPECT_TRUE(ui().shown("eventButton"));

    // Press and release are checked apart: the press closes the panel, starts the nitro and turns
    // the tip off for later races, and after the release the nitro is off again and the race's
    // pending flag is cleared.
    ASSERT_TRUE(ui().press("eventButton"));
    EXPECT_FALSE(ui().shown("nitro"));
    EXPECT_TRUE(GameController::isNitroDown);
    EXPECT_FALSE(dc().shouldDisplayTutorialForNitro());
    ASSERT_TRUE(ui().release("eventButton"));
    EXPECT_FALSE(GameController::isNitroDown);
    EXPECT_FALSE(GameController::willDisplayTutorialForNitro);
    EXPECT_TRUE(logged("nitroTutorialCompleted"));
    EXPECT_FALSE(RaceHooks::isTutorialOpen());
}

TEST_F(TutorialTest, TheWheelieButtonItselfClosesTheWheelieTip) {
    controlsTaught();
    startRace(GameType::FreeRide, "bike05", false, true);
    ASSERT_TRUE(stepUntil([] { return GameController::gameStatus() == GameStatus::INGAME; }, 600));
    RaceHooks::displayFrontLiftTip();
    tutorial = TutorialController::instance();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_TRUE(ui().shown("frontLift"));
    EXPECT_EQ(tutorial->tutorialButton, TutorialButtons::FRONTLIFT);
    // The press goes straight to InputController and not through the tutorial's catch button, so
    // the tip has to close on the game's own input.
    InputController::instance()->frontLiftPointerDown();
    EXPECT_FALSE(ui().shown("frontLift"));
    EXPECT_FALSE(dc().shouldDisplayTutorialForFrontLift());
    EXPECT_FALSE(RaceHooks::isTutorialOpen());
}

}  // namespace
