#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "menus/MapController.h"
#include "menus/MenuController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "online/MultiplayerConnection.h"
#include "online/OnlineSamples.h"
#include "online_ui/OnlineRacesController.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/UI.h"
#include "race_ui/LoadingController.h"
#include "services/AdVedioCallBack.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"
#include "support/ScreenDriver.h"

// The menu scene with the application object and the race catalogue from the boot scene, for a
// named player with a bike and coins, pointed at a game server on 127.0.0.1. The coach and the
// store entries record what they are asked.
class LobbyFixture : public testsupport::EngineFixture {
protected:
    using MC = MultiplayerConnection;

    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::ServerConfig::reset();
        engine::ServerConfig::set(engine::ServerConfig::kGameServer, server.baseUrl());
        engine::PlayerPrefs::store().setString("firstlaunch_check_version", firstLaunchVersion);
        engine::PlayerPrefs::store().setInt("launchCount", 3);
        engine::Instantiate("Data/ApplicationController");
        dc().setLastSelectedCarModel("bike01");
        dc().setPlayerName("Rider 4242");
        dc().setLevel(level);
        dc().setShouldDisplayTrainerForOnlineMode(false);
        dc().addCoins(50000, CoinTransactionType::PUSH);
        MC::CarData = onlinetest::someBike();
        engine::Instantiate("Data/RacingController");
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("mainmenu"));
        // After the load, in place of the shipped coach and store: the lobby asks them, and the tests
        // read what it asked rather than those screens.
        MenuScreens::displayCoach = [this](int32_t type, engine::GameObject* target, float, bool, float) {
            coaches.emplace_back(type, target ? target->name : std::string());
        };
        MenuScreens::displayStore = [this](StoreTypes page) { storePages.push_back(page); };
        MenuScreens::hideStore = [this](bool force) { storeHides.push_back(force); };
        step();
        // The main screen's hint on a mode the rider's level has opened comes with the first
        // frame; these tests follow the lobby's own.
        coaches.clear();
        lobby = OnlineRacesController::instance();
        ASSERT_NE(lobby, nullptr);
    }
    void TearDown() override {
        engine::Engine::reset();
        engine::Http::shutdown();
        server.stop();
        engine::ServerConfig::reset();
        EngineFixture::TearDown();
    }

    static DataController& dc() { return *DataController::instance(); }
    static std::vector<MultiPlayerGameType>& rooms() { return ApplicationData::instance()->syncedData.gameTypes; }
    static testsupport::ScreenDriver ui() { return testsupport::ScreenDriver::find("OnlineLobby/container"); }
    static testsupport::ScreenDriver popup() { return testsupport::ScreenDriver::find("Popup/container"); }
    static std::string card(const std::string& map) { return "rooms/" + map + "/button"; }

    // The main menu's online button, as the player opens the lobby.
    void openLobby() {
        ASSERT_TRUE(testsupport::ScreenDriver::find("Menu/MainMenu/ModeButtons/buttons").tap("BtnOnlineRaces"));
        step();
        ASSERT_TRUE(OnlineRacesController::isOpen());
    }
    // The popup's title and message once it has opened at the end of the frame.
    std::pair<std::string, std::string> openedPopup() {
        step();
        if (!PopupController::isOpen()) return {};
        return {popup().text("title"), popup().text("message")};
    }
    // Frames with the network served between them, until the condition holds.
    template <typename F>
    bool settle(F done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Http::waitForActivity(20);
            step(1, 0.25f);
        }
        return true;
    }
    // The searches the server saw; the settings sync goes to the same server.
    std::vector<test::RecordedRequest> findRequests() const {
        std::vector<test::RecordedRequest> out;
        for (const auto& r : server.requests())
            if (r.path == MC::kFindGamePath) out.push_back(r);
        return out;
    }
    bool shellButtonUsable(const engine::Handle<engine::GameObject>& g) {
        engine::Button* b = g ? g->GetComponent<engine::Button>() : nullptr;
        return b && b->interactable;
    }

    std::string firstLaunchVersion = ApplicationData::kFirstLaunchVersion;
    float level = 30;
    test::LoopbackServer server;
    OnlineRacesController* lobby = nullptr;
    std::vector<std::pair<int32_t, std::string>> coaches;
    std::vector<StoreTypes> storePages;
    std::vector<bool> storeHides;
};
