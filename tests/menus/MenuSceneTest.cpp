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
