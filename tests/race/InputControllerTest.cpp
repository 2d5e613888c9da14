/*
 * Feeds simulated tilt, drags, keys and finger presses to the race's input controller and checks
 * what comes out of it. Results appear in two places: static state such as steeringAngle and
 * isGasPressed, which is read after stepping frames of a sixtieth of a second, and button events,
 * which listen() records by name. The settings are written through dc() before the race starts,
 * since they decide which group of on-screen controls is shown. Overlays such as pause, settings
 * and results are stood in for by RaceHooks functions, and some tests go through the real buttons
 * with a ScreenDriver.
 */
#include <string>
#include <vector>

#include "platform/Time.h"
#include "platform/UI.h"
#include "race/RaceFixture.h"
#include "support/ScreenDriver.h"

using engine::Input;
using engine::KeyCode;

namespace {

class InputControllerTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForHighSpeed(false);
        dc().setShouldDisplayTutorialForControls(false);
        // The wheel tests further down carry the same 6 as a factor in their expected angles, so
        // changing it here means changing them too.
        dc().setSensitivity(6);
    }

    // Writes the control settings first and starts the race after, so the controller begins in the
    // wanted scheme. It returns void because ASSERT macros need that.
    void start(ControlMode mode, AccelerationMode accel = AccelerationMode::MANUEL, const std::string& model = "bike05",
               GameType type = GameType::FreeRide) {
        dc().setControlMode(mode);
        dc().setAccelerationMode(accel);
        startRace(type, model);
        ASSERT_NE(input(), nullptr);
    }

    static InputController* input() { return InputController::instance(); }
    // Takes a path below the input object, such as "Gyro/gas", and finds hidden children as well;
    // the result is null when there is no such child.
    static engine::GameObject* child(const std::string& name) {
        engine::Transform* t = input()->gameObject()->transform().Find(name);
        return t ? t->gameObject() : nullptr;
    }

    // Counts raises of every button event.
    void listen() {
        // Each raise appends the event's name, so comparing the list checks order and number
        // together. The name is kept as a bare pointer, which works because string literals live
        // as long as the program.
        auto count = [this](engine::Event<>& e, const char* name) { e.add([this, name] { raised.push_back(name); }); };
        count(InputController::frontLiftPressed, "frontLiftPressed");
        count(InputController::frontLiftReleased, "frontLiftReleased");
        count(InputController::nitroPressed, "nitroPressed");
        count(InputController::nitroReleased, "nitroReleased");
        count(InputController::pausePressed, "pausePressed");
        count(InputController::resumePressed, "resumePressed");
        count(InputController::homePressed, "homePressed");
        count(InputController::brakeButtonPressed, "brakeButtonPressed");
        count(InputController::brakeButtonReleased, "brakeButtonReleased");
    }

    std::vector<std::string> raised;
};

// A weight of 20 per second is 20/60, or a third, per frame. A tilt of 0.2 aims at 0.72, so the
// angle goes from 0 to 0.24 and then to 0.24 + 0.48 / 3 = 0.40.
TEST_F(InputControllerTest, TiltSteersTowardItsTargetWithWeightTwentyPerSecond) {
    start(ControlMode::GYRO);
    Input::setAcceleration({0.2f, 0, 0});
    step();
    EXPECT_NEAR(InputController::steeringAngle, 0.72f / 3, 1e-4);
    step();
    EXPECT_NEAR(InputController::steeringAngle, 0.24f + (0.72f - 0.24f) / 3, 1e-4);
    // Far beyond full lock, so the target is held at -1. After 30 frames the distance left has
    // shrunk by (2/3)^30, well below the tolerance.
    Input::setAcceleration({-2, 0, 0});
    step(30);
    EXPECT_NEAR(InputController::steeringAngle, -1, 1e-3);
}

TEST_F(InputControllerTest, ButtonsRampTheSteeringAndReturnFiveTimesFaster) {
    start(ControlMode::BUTTONS);
    input()->steerLeftPressed(true);
    step();
    // steeringTemp is the raw ramp, moving 0.1 a frame while a button is held; steeringAngle
    // trails it and has covered a tenth of that, 0.01, after the first frame.
    EXPECT_NEAR(InputController::steeringTemp, -0.1f, 1e-5);
    EXPECT_NEAR(InputController::steeringAngle, -0.01f, 1e-5);
    step(9);
    EXPECT_NEAR(InputController::steeringTemp, -1, 1e-5);
    input()->steerLeftPressed(false);
    step();
    // Back toward the centre the ramp moves 0.5 a frame, so full lock is gone in two frames where
    // building it up took ten.
    EXPECT_NEAR(InputController::steeringTemp, -0.5f, 1e-5);
    step();
    EXPECT_NEAR(InputController::steeringTemp, 0, 1e-5);
    input()->steerRightPressed(true);
    // Twice the ten frames needed for full lock, which shows that the ramp stops at 1.
    step(20);
    EXPECT_NEAR(InputController::steeringTemp, 1, 1e-5);
    EXPECT_GT(InputController::steeringAngle, 0);
}

TEST_F(InputControllerTest, WheelDragOfAQuarterScreenIsClampedAndLettingGoReturnsAtFivePerSecond) {
    start(ControlMode::STEERING_WHEEL);
    // A drag counts as a share of the screen width, so the width has to be known for the numbers
    // below.
    Input::setScreenWidth(1280);
    input()->steerPressed(true);
    // 320 pixels would give 6 * (2 * 320 / 1280) = 3, which is cut to 1.
    Input::drag(1280 / 4.0f);
    step();
    EXPECT_FLOAT_EQ(InputController::steeringAngle, 1);
    // Holding the finger still keeps the angle; the return to the centre belongs to letting go.
    step(10);
    EXPECT_FLOAT_EQ(InputController::steeringAngle, 1);
    Input::drag(-64);
    step();
    // The drag back takes 0.6 off the clamped 1 and leaves 0.4. Had the excess of the first drag
    // been remembered, the wheel would still stand at full lock.
    EXPECT_NEAR(InputController::steeringAngle, 1 - 6 * (2 * 64.0f / 1280), 1e-5);
    input()->steerPressed(false);
    // Set by hand to give the return a round starting point: at 5 per second, six frames take off
    // 0.5.
    InputController::steeringAngle = 1;
    step(6);
    EXPECT_NEAR(InputController::steeringAngle, 0.5f, 1e-5);
    // Twelve frames could cover a whole unit with only 0.5 to go, so the return has to stop at 0
    // and not swing past it.
    step(12);
    EXPECT_FLOAT_EQ(InputController::steeringAngle, 0);
}

TEST_F(InputControllerTest, PadAxisAndArrowKeysDriveTheHorizontalAxis) {
    start(ControlMode::JOYSTICK);
    Input::setAxis("Horizontal", 1);
    step();
    EXPECT_NEAR(InputController::steeringAngle, 0.2f, 1e-5);
    Input::clearAxis("Horizontal");
    Input::pressKey(KeyCode::LeftArrow);
    // Back to zero so that the arrow key is measured over its own first frame, as the axis was:
    // 0.2 in size, with the sign reversed.
    InputController::steeringAngle = 0;
    step();
    EXPECT_NEAR(InputController::steeringAngle, -0.2f, 1e-5);
    Input::releaseKey(KeyCode::LeftArrow);
    step(60);
    EXPECT_NEAR(InputController::steeringAngle, 0, 1e-4);
}

TEST_F(InputControllerTest, PadThrottleOverridesTheOnScreenGasEveryFrame) {
    start(ControlMode::JOYSTICK);
    Input::pressKey(KeyCode::UpArrow);
    step();
    EXPECT_TRUE(InputController::isGasPressed);
    // Presses the on-screen gas while the pad has none. The next frame sets the throttle from the
    // pad again, so the press does not last.
    input()->gasPressed();
    Input::releaseKey(KeyCode::UpArrow);
    step();
    EXPECT_FALSE(InputController::isGasPressed);
    Input::pressKey(engine::JoystickButton(3));
    // Pressed together with button 3 to show that gas and brake can be held at the same time.
    Input::pressKey(engine::JoystickButton(1));
    step();
    EXPECT_TRUE(InputController::isGasPressed);
    EXPECT_TRUE(InputController::isBrakePressed);
}

// One pad key with the names, as listen() records them, of the events expected when it goes down
// and when it comes up.
struct KeyCase {
    KeyCode key;
    const char* down;
    const char* up;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << "key " << static_cast<int>(c.key) << " (" << c.down << ")"; }

class PadKeysTest : public InputControllerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PadKeysTest, RaiseTheWheelieAndNitroEvents) {
    start(ControlMode::JOYSTICK);
    listen();
    Input::pressKey(GetParam().key);
    step();
    EXPECT_EQ(raised, (std::vector<std::string>{GetParam().down}));
    // A frame with the key still held must raise nothing; a repeated event would show up in the
    // exact comparison below.
    step();
    Input::releaseKey(GetParam().key);
    step();
    EXPECT_EQ(raised, (std::vector<std::string>{GetParam().down, GetParam().up}));
}

// Several keys share one action: Space and pad button 0 lift the front wheel, either Shift and pad
// button 2 work the nitro.
INSTANTIATE_TEST_SUITE_P(Keys, PadKeysTest,
                         ::testing::Values(KeyCase{KeyCode::Space, "frontLiftPressed", "frontLiftReleased"},
                                           KeyCase{engine::JoystickButton(0), "frontLiftPressed", "frontLiftReleased"},
                                           KeyCase{KeyCode::LeftShift, "nitroPressed", "nitroReleased"},
                                           KeyCase{KeyCode::RightShift, "nitroPressed", "nitroReleased"},
                                           KeyCase{engine::JoystickButton(2), "nitroPressed", "nitroReleased"}));

TEST_F(InputControllerTest, PadKeysDoNothingInTheOtherSchemes) {
    start(ControlMode::GYRO);
    listen();
    Input::pressKey(KeyCode::Space);
    // In the joystick scheme this key is the gas, so reading it here as well would turn the
    // throttle on.
    Input::pressKey(KeyCode::UpArrow);
    step();
    EXPECT_TRUE(raised.empty());
    EXPECT_FALSE(InputController::isGasPressed);
}

TEST_F(InputControllerTest, CameraKeyCyclesTheViewsAndFourPressesComeBack) {
    start(ControlMode::JOYSTICK);
    dc().setCameraMode(CameraMode::TOP);
    std::vector<CameraMode> seen;
    for (int i = 0; i < 4; ++i) {
        // Alternates the C key with pad button 8, so both are shown to step through the same
        // cycle: TOP, HOOD, FRONT, BACK and TOP again.
        Input::tapKey(i % 2 ? engine::JoystickButton(8) : KeyCode::C);
        step();
        seen.push_back(dc().cameraMode());
    }
    EXPECT_EQ(seen, (std::vector<CameraMode>{CameraMode::HOOD, CameraMode::FRONT, CameraMode::BACK, CameraMode::TOP}));
    // NONE lies outside the cycle; the next toggle enters it at TOP.
    dc().setCameraMode(CameraMode::NONE);
    input()->toggleCamera();
    EXPECT_EQ(dc().cameraMode(), CameraMode::TOP);
}

TEST_F(InputControllerTest, AutoThrottleHoldsTheGasInTheOnScreenSchemes) {
    start(ControlMode::GYRO, AccelerationMode::AUTO);
    step();
    EXPECT_TRUE(InputController::isGasPressed);
    // Cleared by hand to show that the automatic throttle is set again each frame and not just
    // once at the start.
    InputController::isGasPressed = false;
    step();
    EXPECT_TRUE(InputController::isGasPressed);
}

TEST_F(InputControllerTest, ManualGasFollowsTheButtonAndTintsIt) {
    start(ControlMode::GYRO);
    step();
    EXPECT_FALSE(InputController::isGasPressed);
    input()->gasPressed();
    EXPECT_TRUE(InputController::isGasPressed);
    // The pressed look is the image's alpha lowered to 0.4; releasing brings it back to 1.
    EXPECT_FLOAT_EQ(child("Gyro/gas")->GetComponent<engine::Image>()->color.a, 0.4f);
    // Unlike in the joystick scheme, the frames that follow do not overwrite a gas button that is
    // held.
    step(5);
    EXPECT_TRUE(InputController::isGasPressed);
    input()->gasReleased();
    EXPECT_FALSE(InputController::isGasPressed);
    EXPECT_FLOAT_EQ(child("Gyro/gas")->GetComponent<engine::Image>()->color.a, 1);
}

TEST_F(InputControllerTest, AFingerOnThePedalsOfTheSchemeWorksGasAndBrake) {
    start(ControlMode::GYRO);
    listen();
    // The finger goes through the button's own press area here, which also covers the wiring in
    // the scene that a direct gasPressed() call leaves out.
    engine::PressArea* gas = child("Gyro/gas")->GetComponent<engine::PressArea>();
    engine::PressArea* brake = child("Gyro/brake")->GetComponent<engine::PressArea>();
    ASSERT_TRUE(gas && brake);
    ASSERT_TRUE(gas->press());
    EXPECT_TRUE(InputController::isGasPressed);
    EXPECT_FLOAT_EQ(child("Gyro/gas")->GetComponent<engine::Image>()->color.a, 0.4f);
    step(5);
    EXPECT_TRUE(InputController::isGasPressed) << "held while the finger stays";
    ASSERT_TRUE(gas->release());
    EXPECT_FALSE(InputController::isGasPressed);
    ASSERT_TRUE(brake->press());
    EXPECT_TRUE(InputController::isBrakePressed);
    ASSERT_TRUE(brake->release());
    // Gas works through its flag alone; the brake raises events as well, so the list holds nothing
    // but the brake's pair.
    EXPECT_EQ(raised, (std::vector<std::string>{"brakeButtonPressed", "brakeButtonReleased"}));
    // The pedals of another scheme are hidden and take no finger.
    EXPECT_FALSE(child("Buttons/gas")->GetComponent<engine::PressArea>()->press());
    EXPECT_FALSE(InputController::isGasPressed);
}

TEST_F(InputControllerTest, BrakeButtonRaisesItsEventsAndTheRaceCountsIt) {
    start(ControlMode::GYRO);
    listen();
    input()->brakePressed();
    EXPECT_TRUE(InputController::isBrakePressed);
    // No step lies between the press and this check, so the race has to note the brake as part of
    // the press itself.
    EXPECT_TRUE(GameController::isBrakeUsed);  // during the countdown too
    input()->brakeReleased();
    EXPECT_FALSE(InputController::isBrakePressed);
    EXPECT_EQ(raised, (std::vector<std::string>{"brakeButtonPressed", "brakeButtonReleased"}));
}

// A scheme, an acceleration mode and the name of the control group that the two together should
// show.
struct MappingCase {
    ControlMode mode;
    AccelerationMode accel;
    const char* root;
};
void PrintTo(const MappingCase& c, std::ostream* os) { *os << enumName(c.mode) << " " << enumName(c.accel); }

class MappingTest : public InputControllerTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(MappingTest, ShowsOnlyTheControlsOfTheScheme) {
    start(GetParam().mode, GetParam().accel);
    // Goes through the hidden groups as well as the expected one, so a group left over from
    // another scheme would fail the test.
    for (const char* root : {"Gyro", "GyroAuto", "Wheel", "WheelAuto", "Buttons", "ButtonsAuto", "Joystick", "JoystickAuto"})
        EXPECT_EQ(child(root)->activeSelf(), std::string(root) == GetParam().root) << root;
    // The mapping is optional, so its presence is asserted before it is read.
    ASSERT_TRUE(input()->currentMapping.has_value());
    EXPECT_EQ(input()->currentMapping->rootGO, GetParam().root);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MappingTest,
                         ::testing::Values(MappingCase{ControlMode::GYRO, AccelerationMode::MANUEL, "Gyro"},
                                           MappingCase{ControlMode::GYRO, AccelerationMode::AUTO, "GyroAuto"},
                                           MappingCase{ControlMode::STEERING_WHEEL, AccelerationMode::AUTO, "WheelAuto"},
                                           MappingCase{ControlMode::BUTTONS, AccelerationMode::MANUEL, "Buttons"},
                                           MappingCase{ControlMode::JOYSTICK, AccelerationMode::MANUEL, "Joystick"}));

// A settings change reaches the running controller inside the setter, with no frame in between.
// Gas and brake are dropped along with it, because the pedals that were held belong to the group
// being hidden.
TEST_F(InputControllerTest, ChangingTheSchemeInTheSettingsReChoosesAndClearsThrottle) {
    start(ControlMode::GYRO);
    input()->gasPressed();
    input()->brakePressed();
    dc().setControlMode(ControlMode::BUTTONS);
    EXPECT_EQ(input()->controlMode, ControlMode::BUTTONS);
    EXPECT_FALSE(InputController::isGasPressed);
    EXPECT_FALSE(InputController::isBrakePressed);
    EXPECT_TRUE(child("Buttons")->activeSelf());
    EXPECT_FALSE(child("Gyro")->activeSelf());
    dc().setSensitivity(2.5f);
    EXPECT_FLOAT_EQ(input()->sensitivity, 2.5f);
}

TEST_F(InputControllerTest, NitroBarFillsInEightSecondsAndBlendsFromFour) {
    start(ControlMode::GYRO);
    auto* bar = child("NitroBar")->GetComponent<engine::Image>();
    // Bar values follow from a full time of 8 seconds: 2 fills a quarter, 6 three quarters. Up to
    // 4 seconds the colour is barHalfColor; above that it blends, so 6 gives (6 - 4) / 4 = 0.5.
    GameController::nitroTimeLeft = 2;
    step();
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.25f);
    EXPECT_EQ(bar->color, input()->barHalfColor);
    GameController::nitroTimeLeft = 6;
    step();
    EXPECT_FLOAT_EQ(bar->fillAmount, 0.75f);
    EXPECT_EQ(bar->color, engine::Color::Lerp(input()->barHalfColor, input()->barFullColor, 0.5f));
}

TEST_F(InputControllerTest, BikeWithoutNitroShowsNeitherNitroNorWheelieButton) {
    // Changed before the race starts, because the buttons are chosen from the bike's record as the
    // race is set up.
    record("bike01").nitro = 0;
    start(ControlMode::GYRO, AccelerationMode::MANUEL, "bike01");
    EXPECT_FALSE(child("NitroButton")->activeSelf());
    // The wheelie button goes by the nitro value too, so a bike with none loses both.
    EXPECT_FALSE(child("FrontLiftButton")->activeSelf());
}

TEST_F(InputControllerTest, BikeWithNitroShowsBothButtons) {
    start(ControlMode::GYRO, AccelerationMode::MANUEL, "bike05");
    EXPECT_TRUE(child("NitroButton")->activeSelf());
    EXPECT_TRUE(child("FrontLiftButton")->activeSelf());
}

TEST_F(InputControllerTest, BackKeyPausesAndResumesThroughTheRace) {
    start(ControlMode::GYRO);
    // Pausing is tested with the race running, and listen() follows so that the list starts empty
    // at that point.
    endCountdown();
    listen();
    bool pauseOpen = false;
    // Reads the local by reference, so the test can open the pause screen later by setting the
    // variable.
    RaceHooks::isPauseOpen = [&] { return pauseOpen; };
    Input::tapKey(KeyCode::Escape);
    step();
    EXPECT_EQ(raised, (std::vector<std::string>{"pausePressed"}));
    // The event alone is not enough: the race has to answer it and become PAUSED, all within the
    // step that sees the key.
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    EXPECT_FALSE(child("PauseButton")->activeSelf());

    pauseOpen = true;
    // Pad button 9 acts as the back key as well. With the pause screen reported open, the same key
    // resumes instead of pausing.
    Input::tapKey(engine::JoystickButton(9));
    step();
    EXPECT_EQ(raised, (std::vector<std::string>{"pausePressed", "resumePressed"}));
}

TEST_F(InputControllerTest, BackKeyDoesNotPauseACrashedBikeOrTheOpenOffer) {
    start(ControlMode::GYRO);
    endCountdown();
    listen();
    GameController::carController->carStatus = CarStatus::CRASHED;
    Input::tapKey(KeyCode::Escape);
    step();
    // Back to normal so that the open offer is the one thing holding back the second key press.
    GameController::carController->carStatus = CarStatus::NORMAL;
    RaceHooks::isContinueOfferOpen = [] { return true; };
    Input::tapKey(KeyCode::Escape);
    step();
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
}

TEST_F(InputControllerTest, BackKeyClosesTheFirstOpenOverlay) {
    start(ControlMode::GYRO);
    listen();
    std::vector<std::string> closed;
    // Tutorial and settings are both reported open, so the first tap shows which comes first. One
    // tap closes one overlay; clearing a hook afterwards plays the part of that overlay having
    // closed.
    RaceHooks::isTutorialOpen = [] { return true; };
    RaceHooks::closeActiveTutorial = [&] { closed.push_back("tutorial"); };
    RaceHooks::isSettingsOpen = [] { return true; };
    RaceHooks::hideSettings = [&] { closed.push_back("settings"); };
    Input::tapKey(KeyCode::Escape);
    step();
    RaceHooks::isTutorialOpen = nullptr;
    Input::tapKey(KeyCode::Escape);
    step();
    RaceHooks::isSettingsOpen = nullptr;
    // On the results screen the back key closes nothing and asks to go home, which is why the
    // closed list stays at two entries.
    RaceHooks::isResultsOpen = [] { return true; };
    Input::tapKey(KeyCode::Escape);
    step();
    EXPECT_EQ(closed, (std::vector<std::string>{"tutorial", "settings"}));
    EXPECT_EQ(raised, (std::vector<std::string>{"homePressed"}));
}

TEST_F(InputControllerTest, OnlineBackKeyAsksForConfirmationForThreeSeconds) {
    OnlineMatch match;
    // Set before the race starts, so the match is there when the multiplayer race looks for it.
    // The object is a local of the test and must outlast the race's use of the pointer.
    RaceHooks::onlineMatch = [&] { return &match; };
    start(ControlMode::GYRO, AccelerationMode::MANUEL, "bike05", GameType::Multiplayer);
    EXPECT_FALSE(child("PauseButton")->activeSelf());
    EXPECT_TRUE(child("ExitButton")->activeSelf());
    listen();
    // In an online race the first press shows a question in place of the camera button and raises
    // no event; there is no pause to enter.
    input()->pauseClicked();
    EXPECT_TRUE(child("ExitConfirmation")->activeSelf());
    EXPECT_FALSE(child("CameraButton")->activeSelf());
    // 170 frames are 2.83 seconds and the 20 after them make 3.17, so the two checks stand on
    // either side of the three-second limit.
    step(170);
    EXPECT_TRUE(child("ExitConfirmation")->activeSelf());
    step(20);
    EXPECT_FALSE(child("ExitConfirmation")->activeSelf());
    EXPECT_TRUE(child("CameraButton")->activeSelf());
    EXPECT_TRUE(raised.empty());

    input()->pauseClicked();
    step(60);
    // One second after the first press the question is still open, so this press counts as the
    // answer and raises homePressed.
    input()->pauseClicked();
    EXPECT_EQ(raised, (std::vector<std::string>{"homePressed"}));
}

TEST_F(InputControllerTest, CountdownHidesThePauseButtonAndTipsToo) {
    start(ControlMode::GYRO);
    input()->screenTimerBegan();
    EXPECT_FALSE(child("PauseButton")->activeSelf());
    input()->screenTimerEnded();
    EXPECT_TRUE(child("PauseButton")->activeSelf());
    // Any visible tip hides the button in the same way as the countdown; 0 stands for none and
    // brings it back.
    input()->tutorialVisibilityChanged(2);
    EXPECT_FALSE(child("PauseButton")->activeSelf());
    input()->tutorialVisibilityChanged(0);
    EXPECT_TRUE(child("PauseButton")->activeSelf());
}

// The on-screen buttons of the shipped race scene, worked by a finger in every control scheme.
struct SchemeCase {
    ControlMode mode;
    AccelerationMode accel;
};
void PrintTo(const SchemeCase& c, std::ostream* os) { *os << enumName(c.mode) << " " << enumName(c.accel); }

class OnScreenButtonsTest : public InputControllerTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(OnScreenButtonsTest, NitroWheelieCameraAndPauseAnswerTheFinger) {
    start(GetParam().mode, GetParam().accel);
    // The buttons are tried with the race under way, and recording starts after that so the list
    // holds just what the finger caused.
    endCountdown();
    listen();
    testsupport::ScreenDriver ui = testsupport::ScreenDriver::find("Canvas/Input");

    ASSERT_TRUE(ui.press("NitroButton"));
    EXPECT_TRUE(GameController::isNitroActive);
    // Half a second of holding, enough for the time left to fall below the full amount.
    step(30);
    EXPECT_LT(GameController::nitroTimeLeft, GameController::nitroTotalTime) << "nitro burns while held";
    ASSERT_TRUE(ui.release("NitroButton"));
    EXPECT_FALSE(GameController::isNitroActive);

    ASSERT_TRUE(ui.press("FrontLiftButton"));
    EXPECT_TRUE(GameController::isfrontLiftActive);
    ASSERT_TRUE(ui.release("FrontLiftButton"));
    EXPECT_FALSE(GameController::isfrontLiftActive);

    // Gives the cycle a known starting point, so one tap has to end at HOOD.
    dc().setCameraMode(CameraMode::TOP);
    ASSERT_TRUE(ui.tap("CameraButton"));
    EXPECT_EQ(dc().cameraMode(), CameraMode::HOOD);

    ASSERT_TRUE(ui.tap("PauseButton"));
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_FALSE(ui.shown("PauseButton"));
    // The camera tap is absent because it changes a setting and raises none of the recorded
    // events.
    EXPECT_EQ(raised, (std::vector<std::string>{"nitroPressed", "nitroReleased", "frontLiftPressed", "frontLiftReleased",
                                                "pausePressed"}));
}

// Mixes schemes and acceleration modes, joystick included, because these buttons stand outside the
// groups that change with the scheme.
INSTANTIATE_TEST_SUITE_P(Schemes, OnScreenButtonsTest,
                         ::testing::Values(SchemeCase{ControlMode::GYRO, AccelerationMode::MANUEL},
                                           SchemeCase{ControlMode::GYRO, AccelerationMode::AUTO},
                                           SchemeCase{ControlMode::STEERING_WHEEL, AccelerationMode::MANUEL},
                                           SchemeCase{ControlMode::BUTTONS, AccelerationMode::AUTO},
                                           SchemeCase{ControlMode::JOYSTICK, AccelerationMode::MANUEL}));

TEST_F(InputControllerTest, OnlineExitButtonAsksThenLeaves) {
    OnlineMatch match;
    RaceHooks::onlineMatch = [&] { return &match; };
    start(ControlMode::GYRO, AccelerationMode::MANUEL, "bike05", GameType::Multiplayer);
    listen();
    testsupport::ScreenDriver ui = testsupport::ScreenDriver::find("Canvas/Input");
    ASSERT_TRUE(ui.tap("ExitButton"));
    EXPECT_TRUE(ui.shown("ExitConfirmation"));
    EXPECT_FALSE(ui.shown("CameraButton"));
    EXPECT_TRUE(raised.empty());
    step(60);
    // The same button serves for the question and the answer; a second after the first tap it is
    // still within the three seconds.
    ASSERT_TRUE(ui.tap("ExitButton"));
    EXPECT_EQ(raised, (std::vector<std::string>{"homePressed"}));
}

TEST_F(InputControllerTest, TheLeftAndRightButtonsOfTheButtonsSchemeSteer) {
    // Manual and automatic acceleration use separate control groups, each with its own left and
    // right buttons, so both are worked. Every round starts a new race.
    for (AccelerationMode accel : {AccelerationMode::MANUEL, AccelerationMode::AUTO}) {
        SCOPED_TRACE(enumName(accel));
        start(ControlMode::BUTTONS, accel);
        const std::string root = accel == AccelerationMode::AUTO ? "ButtonsAuto/" : "Buttons/";
        testsupport::ScreenDriver ui = testsupport::ScreenDriver::find("Canvas/Input");
        ASSERT_TRUE(ui.press(root + "left"));
        step(20);
        // The angle trails the ramp, so the test asks for more than half lock in the right
        // direction instead of an exact value.
        EXPECT_LT(InputController::steeringAngle, -0.5f);
        ASSERT_TRUE(ui.release(root + "left"));
        EXPECT_FALSE(InputController::isSteerLeftPressed);
        ASSERT_TRUE(ui.press(root + "right"));
        // Longer than the turn to the left, since the wheel starts out on the left side and has to
        // cross the centre first.
        step(40);
        EXPECT_GT(InputController::steeringAngle, 0.5f);
        ASSERT_TRUE(ui.release(root + "right"));
        step(40);
        EXPECT_NEAR(InputController::steeringAngle, 0, 0.05f);
    }
}

TEST_F(InputControllerTest, AFingerOnTheWheelSteersByDraggingAndLettingGoCentresIt) {
    start(ControlMode::STEERING_WHEEL);
    Input::setScreenWidth(1280);
    testsupport::ScreenDriver ui = testsupport::ScreenDriver::find("Canvas/Input");
    ASSERT_TRUE(ui.press("Wheel/wheel"));
    EXPECT_TRUE(InputController::isSteerPressed);
    Input::drag(-64);
    step();
    // From the centre, 64 of 1280 pixels to the left give -6 * 0.1 = -0.6, short of the limit, so
    // the scaling itself is what is measured.
    EXPECT_NEAR(InputController::steeringAngle, -6 * (2 * 64.0f / 1280), 1e-5);
    ASSERT_TRUE(ui.release("Wheel/wheel"));
    // At 5 per second, 0.6 is gone in eight frames; the others show that the angle then rests at
    // exactly 0.
    step(30);
    EXPECT_FLOAT_EQ(InputController::steeringAngle, 0);
}

}  // namespace
