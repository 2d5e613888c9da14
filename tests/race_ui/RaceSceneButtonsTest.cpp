/*
 * Taps late buttons of the race scene through a screen driver and checks what follows in stored
 * data, scene and race state. The purchase tests end a locked custom ride, tap buy and then
 * deliver the payment result by message, as the tap alone does not settle it. The invulnerability
 * test waits out the countdown, uses the button once and steps past its duration.
 */
#include <string>

#include "platform/Messaging.h"
#include "platform/Preferences.h"
#include "platform/Time.h"
#include "race/GameSeconds.h"
#include "race/RaceFixture.h"
#include "race/RaceHooks.h"
#include "race_ui/GameOverController.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "support/ScreenDriver.h"

namespace {

using testsupport::ScreenDriver;

// Buttons of the shipped race scene that come alive late: the results' buy button and the HUD's
// invulnerability button, tapped as a player taps them.
class RaceSceneButtonsTest : public RaceFixture {
protected:
    // The payment receiver is created under the name that the tests later send their message to;
    // without that object the result would reach nobody.
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForControls(false);
        dc().setShouldDisplayTutorialForHighSpeed(false);
        KestronaTools::Platform::setAndroid(true);
        engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
    }
    // The platform switch is reached through a static call and outlives the fixture, so it is put
    // back before the base teardown.
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        RaceFixture::TearDown();
    }

    // A custom free ride while the custom mode is still locked, ended: the results offer the mode.
    ScreenDriver resultsOfALockedCustomRide() {
        // Both settings are stored before the race starts, so the ride begins as a free ride with
        // the mode still locked.
        dc().setCustomizableModeIsRacing(false);
        dc().setCustomizableModeLocked(true);
        startRace(GameType::Customizable, "bike05", false, true);
        EXPECT_TRUE(GameController::customizedGame);
        endCountdown();
        GameController::instance()->displayGameOver();
        step();
        return ScreenDriver::find("GameOver/container");
    }
};

TEST_F(RaceSceneButtonsTest, ThePaidCustomModeOpensTheCustomRacesAndGoesHome) {
    ScreenDriver results = resultsOfALockedCustomRide();
    ASSERT_TRUE(results.shown("buttons/buy"));
    EXPECT_FALSE(results.shown("buttons/restart"));
    ASSERT_TRUE(results.tap("buttons/buy"));
    // The payload decides the outcome: "1" unlocks the mode here, while "0" in the next test
    // leaves it locked.
    ASSERT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", "1"));
    EXPECT_FALSE(dc().customizableModeLocked());
    step(2);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
}

TEST_F(RaceSceneButtonsTest, ACancelledPaymentLeavesTheCustomModeLockedAndTheResultsOpen) {
    ScreenDriver results = resultsOfALockedCustomRide();
    ASSERT_TRUE(results.tap("buttons/buy"));
    ASSERT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", "0"));
    EXPECT_TRUE(dc().customizableModeLocked());
    step(2);
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "game");
    EXPECT_TRUE(results.shown("buttons/buy"));
}

TEST_F(RaceSceneButtonsTest, TheInvulnerabilityButtonShowsAfterGoAndProtectsForItsTime) {
    // Stored before startRace so that the race already finds the value when it loads.
    engine::PlayerPrefs::store().setInt(GameSeconds::godModKey, 1);
    startRace(GameType::FreeRide, "bike05", false, true);
    ScreenDriver hud = ScreenDriver::find("HUD/godModBtn");
    EXPECT_FALSE(hud.shown(""));
    // Allows up to 300 steps, five seconds at 60 steps a second, and stops as soon as the button
    // appears.
    ASSERT_TRUE(stepUntil([&] { return hud.shown("GodMode/button"); }, 60 * 5)) << "after the countdown";
    EXPECT_EQ(GameController::gameStatus(), GameStatus::INGAME);
    // Checks that the hook is set before the next line calls it.
    ASSERT_TRUE(RaceHooks::isGod);
    EXPECT_FALSE(RaceHooks::isGod());
    ASSERT_TRUE(hud.tap("GodMode/button"));
    step();
    EXPECT_TRUE(RaceHooks::isGod());
    EXPECT_FALSE(hud.tap("GodMode/button")) << "one use";
    // Runs the whole duration in steps of a sixtieth of a second, plus five steps so that rounding
    // cannot leave it just short of the end.
    step(static_cast<int>(GameSeconds::godDuration * 60) + 5);
    EXPECT_FALSE(RaceHooks::isGod());
    EXPECT_FALSE(hud.shown("GodMode/button"));
}

}  // namespace
