#include <gtest/gtest.h>

#include <string>

#include "menus/HighlightController.h"
#include "menus/MenuFixture.h"
#include "menus/RoadCameraController.h"
#include "menus/SharedMenusController.h"
#include "platform/Log.h"
#include "race/RaceFixture.h"
#include "race/RaceHooks.h"
#include "race_ui/LoadingController.h"
#include "services/VideoRewardBox.h"

namespace {

std::string warningsAndErrors() {
    std::string out;
    for (const engine::LogLine& line : engine::Debug::lines())
        if (line.level != engine::LogLevel::Info && line.text != "initSdk()") out += line.text + "\n";
    return out;
}

class MenuSceneTest : public MenuFixture {};

TEST_F(MenuSceneTest, TheMenuSceneHoldsEveryScreenAndFillsItsHooks) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step();
    EXPECT_NE(MenuController::instance(), nullptr);
    EXPECT_NE(SharedMenusController::instance(), nullptr);
    EXPECT_NE(PopupController::instance(), nullptr);
    EXPECT_NE(HighlightController::instance(), nullptr);
    EXPECT_NE(RoadCameraController::instance(), nullptr);
    EXPECT_NE(LoadingController::instance(), nullptr);
    EXPECT_TRUE(RaceHooks::showPopup);
    EXPECT_TRUE(RaceHooks::showConfirmPopup);
    MenuController* m = MenuController::instance();
    EXPECT_EQ(m->roadCameraController.get(), RoadCameraController::instance());
    EXPECT_NE(m->menuCamera.get(), nullptr);
    EXPECT_FALSE(m->garageButtons.empty());
}

// A rider who played before starts the menu with nothing built around it yet: the main screen
// shows, its bike rolls in, and nothing goes wrong on the way.
TEST_F(MenuSceneTest, AnOrdinaryStartReachesAWorkingMainScreenQuietly) {
    engine::Debug::clear();
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step(180);
    EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
    EXPECT_TRUE(main().shown("playNow"));
    EXPECT_TRUE(testsupport::ScreenDriver::find("Menu/MainScreen/logo").shown(""));
    EXPECT_NE(RoadCameraController::instance()->currentCar.get(), nullptr);
    EXPECT_EQ(testsupport::ScreenDriver::find("Menu/TopBar/container").text("coins/value"), "28,000");
    engine::Input::tapKey(engine::KeyCode::Escape);
    step(10);
    EXPECT_EQ(warningsAndErrors(), "");
}

// The video reward box sits in the menu, and the free-bike icon shows only while the catalogue's
// bike at position 9 can still be won.
TEST_F(MenuSceneTest, TheMenuHoldsTheVideoBoxAndTheFreeBikeIconFollowsItsBike) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step(30);
    EXPECT_NE(engine::GameObject::Find("VideoRewardBox"), nullptr);
    EXPECT_NE(engine::FindObjectOfType<AdboxPanle>(true), nullptr);
    EXPECT_TRUE(main().shown("freeBike"));

    dc().setCarPurchased(ApplicationData::instance()->cars.at(9).model, true);
    MenuController::instance()->hideActiveScreen();
    MenuController::instance()->displayActiveScreen();
    step();
    EXPECT_FALSE(testsupport::ScreenDriver::find("Menu/MainScreen/container/freeBike").shown(""));
}

class RaceScenePopupHooksTest : public RaceFixture {};

TEST_F(RaceScenePopupHooksTest, TheRaceSceneHoldsItsPopupAndFillsTheRaceHooks) {
    startRace(GameType::FreeRide, "bike05", false, true);
    PopupController* popup = PopupController::instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->gameObject()->sceneName(), "game");
    EXPECT_TRUE(RaceHooks::showPopup);
    EXPECT_TRUE(RaceHooks::showConfirmPopup);
    EXPECT_GE(popup->usableButtons.size(), 2u);
}

}  // namespace
