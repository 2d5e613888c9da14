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

// The main menu's modes, each with the level that opens it and what it opens: a screen of its
// own (left with the back key) or an overlay over the main screen.
struct MenuMode {
    const char* button;
    float level;
    MenuState state;
    const char* screen;  // a screen of MenuFixture::screenOpen, or none for the online lobby
};
constexpr MenuMode kMenuModes[] = {
    {"BtnMissions", 3, MenuState::MISSIONS_MENU, "missions"},
    {"BtnPolice", 5, MenuState::POLICE_MODE_MENU, "police"},
    {"BtnFreeRide", 7, MenuState::FREERIDE_MENU, "freeRide"},
    {"BtnOnlineRaces", 9, MenuState::ONLINE_RACES_MENU, nullptr},
    {"BtnDailyRaces", 11, MenuState::PLAYNOWSCREEN, "dailyRaces"},
    {"BtnCustomRace", 13, MenuState::PLAYNOWSCREEN, "customRace"},
};

class MenuModeTest : public MenuFixture {
protected:
    void enterAt(float level) {
        dc().setLevel(level);
        // A rider who has had the coach's tips on these modes: none holds the back key.
        dc().setShouldDisplayTrainerForFreeMode(false);
        dc().setShouldDisplayTrainerForPoliceMode(false);
        dc().setShouldDisplayTrainerForCustomizableMode(false);
        dc().setShouldDisplayTrainerForOnlineMode(false);
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        step(30);
    }
    static bool opened(const MenuMode& mode) {
        if (std::string(mode.screen ? mode.screen : "") == "customRace") return CustomizeUIController::isOpen();
        return mode.screen ? screenOpen(mode.screen) : MenuController::menuState == mode.state;
    }
    static testsupport::ScreenDriver modes() { return testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons"); }
};

// Each mode opens at exactly its level, and its back key brings the main screen back.
TEST_F(MenuModeTest, EachModeOpensAtItsLevelAndTheBackKeyReturns) {
    for (const MenuMode& mode : kMenuModes) {
        SCOPED_TRACE(mode.button);
        enterAt(mode.level);
        const std::string button = std::string("buttons/") + mode.button;
        EXPECT_FALSE(modes().shown(button + "/Lock"));
        EXPECT_TRUE(modes().tap(button));
        step();
        EXPECT_EQ(MenuController::menuState, mode.state);
        EXPECT_TRUE(opened(mode));
        EXPECT_FALSE(PopupController::isOpen());
        if (mode.state != MenuState::PLAYNOWSCREEN)
            EXPECT_FALSE(modes().shown("")) << "the mode buttons go with the main screen";
        step(10);
        engine::Input::tapKey(engine::KeyCode::Escape);
        step();
        EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
        EXPECT_FALSE(opened(mode));
        EXPECT_TRUE(modes().shown("buttons"));
    }
}

// Below its level a mode shows its lock; a tap lands on the lock, which names the level, and
// nothing opens.
TEST_F(MenuModeTest, BelowItsLevelAModeOpensNothingAndItsLockNamesTheLevel) {
    for (const MenuMode& mode : kMenuModes) {
        SCOPED_TRACE(mode.button);
        enterAt(mode.level - 0.01f);
        const std::string button = std::string("buttons/") + mode.button;
        ASSERT_TRUE(modes().shown(button + "/Lock"));
        EXPECT_EQ(modes().text(button + "/Lock/Text"), std::to_string(static_cast<int>(mode.level)));
        EXPECT_TRUE(modes().tap(button));
        step();  // the popup opens at the end of the frame
        EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
        EXPECT_FALSE(opened(mode));
        ASSERT_TRUE(PopupController::isOpen());
        testsupport::ScreenDriver popup = testsupport::ScreenDriver::find("Popup/container");
        EXPECT_EQ(popup.text("title"), "Warning");
        EXPECT_EQ(popup.text("message"),
                  "Reach level " + std::to_string(static_cast<int>(mode.level)) + " to unlock this mode.");
        engine::Input::tapKey(engine::KeyCode::Escape);
        step();
        EXPECT_FALSE(PopupController::isOpen());
        EXPECT_EQ(MenuController::menuState, MenuState::PLAYNOWSCREEN);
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
