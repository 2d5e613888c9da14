#include <gtest/gtest.h>

#include <string>

#include "menus/CloudSave.h"
#include "menus/CustomizeUIController.h"
#include "menus/HighlightController.h"
#include "menus/MenuFixture.h"
#include "menus/RoadCameraController.h"
#include "menus/SettingsController.h"
#include "menus/SharedMenusController.h"
#include "platform/Log.h"
#include "race/RaceFixture.h"
#include "race/RaceHooks.h"
#include "race_ui/LoadingController.h"
#include "race_ui/MissionsController.h"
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
    EXPECT_TRUE(CloudSaveHooks::openPopup && CloudSaveHooks::addPopupButton);
    EXPECT_NE(SettingsController::instance(), nullptr);
    EXPECT_NE(CustomizeUIController::instance(), nullptr);
    for (const MenuScreens::Overlay* o : {&MenuScreens::settings, &MenuScreens::customRace})
        EXPECT_TRUE(o->display && o->isOpen && o->hide);
    // The shell's entries of the missions map, which lives below the menus.
    EXPECT_TRUE(MissionsMenuHooks::showMainScreen && MissionsMenuHooks::hideMenusForRace);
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
    EXPECT_TRUE(testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons").shown("buttons/BtnRaces"));
    EXPECT_TRUE(testsupport::ScreenDriver::find("Menu/MainScreen/logo").shown(""));
    EXPECT_NE(RoadCameraController::instance()->currentCar.get(), nullptr);
    EXPECT_EQ(testsupport::ScreenDriver::find("Menu/TopBar/container").text("coins/value"), "28,000");
    engine::Input::tapKey(engine::KeyCode::Escape);
    step(10);
    EXPECT_EQ(warningsAndErrors(), "");
    EXPECT_FALSE(engine::Debug::contains("MapShell:")) << "the shell answers the map screen's calls";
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

// The mode buttons lead to the pickers and the missions map, whose back buttons and the
// hardware back key bring the main screen back.
TEST_F(MenuSceneTest, ModeScreensAndBackAgain) {
    ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
    step(30);
    testsupport::ScreenDriver modes = testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons");
    struct Mode {
        const char* button;
        MenuState state;
        const char* screen;
    };
    for (const Mode& mode : {Mode{"buttons/BtnFreeRide", MenuState::FREERIDE_MENU, "freeRide"},
                             Mode{"buttons/BtnPolice", MenuState::POLICE_MODE_MENU, "police"},
                             Mode{"buttons/BtnMissions", MenuState::MISSIONS_MENU, "missions"}}) {
        SCOPED_TRACE(mode.button);
        EXPECT_TRUE(modes.tap(mode.button));
        EXPECT_EQ(MenuController::menuState, mode.state);
        EXPECT_TRUE(screenOpen(mode.screen));
        EXPECT_FALSE(modes.shown("")) << "the mode buttons go with the main screen";
        step(10);
        engine::Input::tapKey(engine::KeyCode::Escape);
        step();
        EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
        EXPECT_FALSE(screenOpen(mode.screen));
        EXPECT_TRUE(modes.shown("buttons"));
        step(30);
    }
}

class RaceScenePopupHooksTest : public RaceFixture {};

TEST_F(RaceScenePopupHooksTest, TheRaceSceneHoldsItsPopupAndFillsTheRaceHooks) {
    startRace(GameType::FreeRide, "bike05", false, true);
    PopupController* popup = PopupController::instance();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->gameObject()->sceneName(), "game");
    EXPECT_TRUE(RaceHooks::showPopup);
    EXPECT_TRUE(RaceHooks::showConfirmPopup);
    EXPECT_TRUE(RaceHooks::displaySettings && RaceHooks::isSettingsOpen && RaceHooks::hideSettings);
    EXPECT_GE(popup->usableButtons.size(), 2u);
}

}  // namespace
