/*
 * Runs a race scene and checks when its popup appears and what its buttons lead to: a restart
 * asked for while paused, one asked for from the results, and a lost multiplayer connection. Each
 * test begins in a running free ride. It then acts through the panels or straight through the game
 * controller, steps a frame so the screens catch up, and reads the popup. A counter hooked to the
 * restart event tells a restart that happened from one merely requested.
 */
#include <gtest/gtest.h>

#include <string>

#include "menus/PopupController.h"
#include "platform/Time.h"
#include "race/RaceFixture.h"
#include "race_ui/PauseController.h"
#include "support/ScreenDriver.h"

namespace {

// The race scene with its screens and its own popup.
class RaceScenePopupTest : public RaceFixture {
protected:
    void SetUp() override {
        RaceFixture::SetUp();
        dc().setShouldDisplayTutorialForControls(false);
        startRace(GameType::FreeRide, "bike05", false, true);
        endCountdown();
        step(10);
        // Hooked up only once the race is running, so whatever the start itself fires is not
        // counted.
        GameController::gameRestarted.add([this] { ++restarts; });
    }
    static testsupport::ScreenDriver popup() { return testsupport::ScreenDriver::find("Popup"); }
    static std::string buttonText(size_t i) {
        // A missing popup or button gives a text no expected label matches, so the comparison
        // fails instead of reading out of range.
        PopupController* p = PopupController::instance();
        return p && i < p->activeButtons.size() ? p->activeButtons[i].buttonLabel->text : "<none>";
    }
    void pause() {
        GameController::instance()->pauseButtonClicked();
        step();
        ASSERT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
        ASSERT_TRUE(PauseController::isOpen);
    }
    int restarts = 0;
};

TEST_F(RaceScenePopupTest, RestartFromThePausePanelWaitsForTheConfirmation) {
    pause();
    testsupport::ScreenDriver panel = testsupport::ScreenDriver::find("PausePanel");
    EXPECT_TRUE(panel.tap("container/restartButton"));
    step();
    EXPECT_TRUE(PopupController::isOpen());
    EXPECT_EQ(popup().text("container/title"), "Please confirm");
    EXPECT_EQ(buttonText(0), "Cancel");
    EXPECT_EQ(buttonText(1), "OK");
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    EXPECT_EQ(restarts, 0);

    EXPECT_TRUE(popup().tap("container/buttons/0"));
    step();
    EXPECT_FALSE(PopupController::isOpen());
    EXPECT_EQ(GameController::gameStatus(), GameStatus::PAUSED);
    EXPECT_TRUE(PauseController::isOpen);
    EXPECT_EQ(restarts, 0);

    EXPECT_TRUE(panel.tap("container/restartButton"));
    step();
    ASSERT_TRUE(PopupController::isOpen());
    PopupController* p = PopupController::instance();
    ASSERT_EQ(p->activeButtons.size(), 2u);
    // No frame is stepped after this click, so the restart, the new status and the closing of the
    // panel must all happen within it.
    EXPECT_TRUE(p->activeButtons[1].button()->click());
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(GameController::gameStatus(), GameStatus::STARTING);
    EXPECT_FALSE(PauseController::isOpen);
}

TEST_F(RaceScenePopupTest, AConfirmationLeftOpenAfterResumingRestartsNothing) {
    pause();
    GameController::instance()->restartButtonClicked();
    step();
    ASSERT_TRUE(PopupController::isOpen());
    // Resuming does not take the popup down, so its OK can still be clicked on a race that is
    // running again.
    GameController::instance()->resumeButtonClicked();
    step();
    PopupController* p = PopupController::instance();
    ASSERT_EQ(p->activeButtons.size(), 2u);
    EXPECT_TRUE(p->activeButtons[1].button()->click());
    EXPECT_EQ(restarts, 0);
    EXPECT_FALSE(PauseController::isOpen);
}

TEST_F(RaceScenePopupTest, RestartFromTheResultsAsksNothing) {
    GameController::instance()->displayGameOver();
    GameController::instance()->restartButtonClicked();
    step();
    EXPECT_FALSE(PopupController::isOpen());
    EXPECT_EQ(restarts, 1);
}

TEST_F(RaceScenePopupTest, ALostConnectionEndsOnThePopupWithItsWayHome) {
    // The race was started as a free ride; the type is switched before the disconnect is set off.
    ApplicationData::currentGameType = GameType::Multiplayer;
    GameController::instance()->endMultiplayerGameWithDisconnect();
    step();
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0);
    ASSERT_TRUE(PopupController::isOpen());
    EXPECT_EQ(popup().text("container/title"), "Connection lost");
    EXPECT_EQ(popup().text("container/message"), "You are disconnected from the game server.");
    EXPECT_EQ(buttonText(0), "OK");
    // Time stands at scale 0 here, so the tap and the change of scene must not depend on scaled
    // time.
    EXPECT_TRUE(popup().tap("container/buttons/0"));
    step();
    EXPECT_EQ(engine::SceneManager::activeSceneName(), "mainmenu");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1);
    EXPECT_TRUE(ApplicationData::shouldForwardToRooms);
}

}  // namespace
