#include <gtest/gtest.h>

#include <string>

#include "app/RaceJourney.h"
#include "platform/Camera.h"
#include "platform/Time.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"
#include "race_ui/TutorialController.h"

namespace {

using testsupport::ScreenDriver;

// A newcomer reaches the first career race and rides it with the race's on-screen buttons only:
// nitro, wheelie, the camera, and pause and resume, also right after the countdown's go.
class RaceControlsJourneyTest : public journey::RaceJourney {
protected:
    // From the first start to the first race of Village, past its controls tutorial.
    void reachTheFirstRace() {
        skipTheIntroToTheMenu();
        nameTheRider("Rider 5151");
        ASSERT_TRUE(ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons").tap("BtnRaces"));
        ScreenDriver map = ScreenDriver::find("Map/container");
        ASSERT_TRUE(stepUntil([&] { return map.shown(""); }, 60));
        ASSERT_TRUE(map.toggle("scroll/picture/Village/0", true));
        ASSERT_TRUE(map.tap("panels/raceInfo/start"));
        ASSERT_TRUE(reach("game", 3));

        // The controls tutorial of a first race: gas, brake, tilt right, tilt left.
        ASSERT_TRUE(stepUntil([] { return TutorialController::instance() != nullptr; }, 60 * 8));
        ScreenDriver tutorial(TutorialController::instance()->gameObject());
        for (int pedal = 0; pedal < 2; ++pedal) {
            ASSERT_TRUE(stepUntil([&] { return tutorial.shown("eventButton"); }, 120));
            ASSERT_TRUE(tutorial.press("eventButton"));
            step(20);
            ASSERT_TRUE(tutorial.release("eventButton"));
        }
        tilt(0.5f);
        tilt(-0.5f);
        ASSERT_FALSE(RaceHooks::isTutorialOpen());
        ASSERT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    }

    // Rides on for a while with the phone tilted round the traffic, answering the tips that come up
    // and waiting out the countdown a closed high-speed tip brings.
    void ride(float s, ScreenDriver& tutorial) {
        for (int frame = 0; frame < static_cast<int>(s * 60); ++frame) {
            if (frame % 10 == 0) steerTowardsTheFreestLane();
            step();
            answerTips(tutorial);
        }
        stepUntil([] { return running(); }, 60 * 3);
    }

    static CarController& bike() { return *GameController::carController.get(); }
    static bool running() {
        return GameController::gameStatus() == GameStatus::INGAME && engine::Time::timeScale() == 1;
    }
    // Where the race camera looks from, seen from the bike.
    static engine::Vector3 viewFromTheBike() {
        engine::Camera* eye = engine::Camera::main();
        return eye ? eye->transform().position() - bike().transform().position() : engine::Vector3{};
    }
};

TEST_F(RaceControlsJourneyTest, TheFirstRaceRiddenWithTheOnScreenButtons) {
    reachTheFirstRace();
    if (HasFatalFailure()) return;
    ScreenDriver input = ScreenDriver::find("Canvas/Input");
    ScreenDriver pause = ScreenDriver::find("PausePanel");
    ScreenDriver tutorial(TutorialController::instance()->gameObject());
    ASSERT_TRUE(input.press("Gyro/gas"));
    ride(3, tutorial);
    ASSERT_TRUE(running());

    // Nitro: the gauge drains while the finger is on the button, and the bike gets faster.
    ASSERT_TRUE(input.shown("NitroButton"));
    const float nitroBefore = GameController::nitroTimeLeft;
    ASSERT_GT(nitroBefore, 0.5f);
    const float speedBefore = bike().currentSpeed;
    ASSERT_TRUE(input.press("NitroButton"));
    ride(0.5f, tutorial);
    EXPECT_TRUE(GameController::isNitroActive);
    EXPECT_LT(GameController::nitroTimeLeft, nitroBefore - 0.3f);
    EXPECT_GT(bike().currentSpeed, speedBefore);
    ASSERT_TRUE(input.release("NitroButton"));
    EXPECT_FALSE(GameController::isNitroActive);
    const float nitroAfter = GameController::nitroTimeLeft;
    step(10);
    EXPECT_GE(GameController::nitroTimeLeft, nitroAfter) << "nitro stops with the finger";
    // A first nitro may bring its tip; it is answered as a player would.
    answerTips(tutorial);

    // Wheelie: the front wheel lifts while the button is held.
    ASSERT_TRUE(input.shown("FrontLiftButton"));
    ASSERT_TRUE(input.press("FrontLiftButton"));
    step(10);
    EXPECT_TRUE(GameController::isfrontLiftActive);
    ASSERT_TRUE(input.release("FrontLiftButton"));
    EXPECT_FALSE(GameController::isfrontLiftActive);
    answerTips(tutorial);

    // Camera: each tap moves to the next view, and the view of the road changes with it.
    const CameraMode firstView = data().cameraMode();
    const engine::Vector3 before = viewFromTheBike();
    ASSERT_TRUE(input.tap("CameraButton"));
    ride(1, tutorial);
    EXPECT_NE(data().cameraMode(), firstView);
    EXPECT_GT((viewFromTheBike() - before).magnitude(), 0.5f) << "the camera sits elsewhere";
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(input.tap("CameraButton"));
    EXPECT_EQ(data().cameraMode(), firstView) << "four taps come back to the first view";

    // Pause and resume by the buttons: the panel shows and the game stands; resume counts down
    // and the race runs again.
    ASSERT_EQ(bike().carStatus, CarStatus::NORMAL) << "a crashed bike cannot be paused";
    ASSERT_TRUE(input.tap("PauseButton"));
    EXPECT_TRUE(pause.shown("container"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    EXPECT_EQ(pause.text("container/title"), "Paused");
    const float distance = bike().getDistance();
    step(30);
    EXPECT_FLOAT_EQ(bike().getDistance(), distance) << "nothing moves while paused";
    ASSERT_TRUE(pause.tap("container/resumeButton"));
    EXPECT_FALSE(pause.shown("container"));
    ASSERT_TRUE(stepUntil([] { return running(); }, 60 * 3));

    // Right after the resumed go, within its half-second fade: pause and resume again.
    step(5);
    ASSERT_TRUE(input.shown("PauseButton"));
    ASSERT_TRUE(input.tap("PauseButton"));
    EXPECT_TRUE(pause.shown("container"));
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    ASSERT_TRUE(pause.tap("container/resumeButton"));
    ASSERT_TRUE(stepUntil([] { return running(); }, 60 * 3)) << "the race is not frozen";
    EXPECT_TRUE(input.shown("PauseButton"));
    const float then = bike().getDistance();
    ride(1, tutorial);
    EXPECT_GT(bike().getDistance(), then) << "the bike rides on";
    input.release("Gyro/gas");
}

}  // namespace
