#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/MapShell.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "online/MultiplayerConnection.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Preferences.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

// The menu scene with the application object and the race catalogue that came along from the
// boot scene, for a player with a name and a bike. What the scene does not hold yet (the coach,
// the store, the custom race panel, the daily-race streak) is recorded here.
class MapFixture : public testsupport::EngineFixture {
protected:
    struct Coach {
        int32_t type;
        engine::GameObject* target;
        float radius;
        bool right;
        float arrow;
    };

    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);  // so the publisher kit records what the screens ask of it
        prefs().setString("firstlaunch_check_version", firstLaunchVersion);
        prefs().setInt("launchCount", 3);
        engine::Instantiate("Data/ApplicationController");
        dc().setLastSelectedCarModel("bike01");
        dc().setPlayerName("Rider 4242");
        prepare();
        engine::Instantiate("Data/RacingController");
        ASSERT_NE(RacingController::instance(), nullptr);
        catalogueReady();
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        // After the load, in place of the shipped coach, store, custom race and streak: the map asks
        // them, and the tests read what it asked rather than those screens.
        MenuScreens::displayCoach = [this](int32_t type, engine::GameObject* target, float radius, bool right,
                                           float arrow) { coaches.push_back({type, target, radius, right, arrow}); };
        MenuScreens::displayStore = [this](StoreTypes page) { storePages.push_back(page); };
        MenuScreens::hideStore = [this](bool force) { storeHides.push_back(force); };
        MenuScreens::customRace.display = [this] { ++customRaceShown; };
        MenuScreens::canClaimDailyBonus = [this] { return dailyOpen; };
        step();
        // The main screen's hint on a mode the rider's level has opened comes with the first
        // frame; these tests follow the map's own.
        coaches.clear();
        screen = MapController::instance();
        ASSERT_NE(screen, nullptr);
        engine::PublisherKit::clearCalls();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }
    // Run before the race catalogue wakes (stored progress and settings of the case) and after
    // it, before the menu scene loads.
    virtual void prepare() {}
    virtual void catalogueReady() {}

    static engine::PreferenceStore& prefs() { return engine::PlayerPrefs::store(); }
    static DataController& dc() { return *DataController::instance(); }
    static RacingController& rc() { return *RacingController::instance(); }
    static Maps& map(LevelType type) { return *rc().getMapFromLevelType(type); }
    static testsupport::ScreenDriver ui() { return testsupport::ScreenDriver::find("Map/container"); }
    static testsupport::ScreenDriver popup() { return testsupport::ScreenDriver::find("Popup/container"); }
    static std::string shownScene() { return engine::SceneManager::activeSceneName(); }
    static MenuState menuState() { return MenuController::menuState; }
    static bool mainScreenShown() {
        MenuController* menu = MenuController::instance();
        return menu && menu->containerGO && menu->containerGO->activeSelf();
    }

    // Stored progress of a map as the results screen leaves it.
    static void progress(LevelType type, int32_t lastRaceId) { dc().setCurrentRaceIdForLevel(type, lastRaceId); }

    // The popup's title and message once it has opened at the end of the frame.
    std::pair<std::string, std::string> openedPopup() {
        step();
        if (!PopupController::isOpen()) return {};
        return {popup().text("title"), popup().text("message")};
    }
    // Answers the video the screen asked for.
    static void video(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage(AdVedioCallBack::kObjectName, "handleResult", answer));
    }
    static std::vector<std::string> kitLog() {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo("commonLog"))
            if (!c.argumentTexts().empty()) out.push_back(c.argumentTexts().front());
        return out;
    }
    engine::GameObject* point(LevelType type, const std::string& name) {
        return ui().object("scroll/picture/" + std::string(enumName(type)) + "/" + name);
    }
    engine::Color pointColor(LevelType type, const std::string& name, const char* part) {
        engine::GameObject* p = point(type, name);
        engine::Transform* t = p ? p->transform().Find(part) : nullptr;
        engine::Image* image = t ? t->gameObject()->GetComponent<engine::Image>() : nullptr;
        return image ? image->color : engine::Color::clear();
    }

    std::string firstLaunchVersion = ApplicationData::kFirstLaunchVersion;
    MapController* screen = nullptr;
    std::vector<Coach> coaches;
    std::vector<StoreTypes> storePages;
    std::vector<bool> storeHides;
    int customRaceShown = 0;
    bool dailyOpen = true;
};
