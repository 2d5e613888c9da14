#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "economy/FreeOffer.h"
#include "economy/StoreController.h"
#include "economy/StorePurchases.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "services/AdVedioCallBack.h"
#include "services/KestronaTools.h"
#include "services/PayCallback.h"
#include "support/EngineFixture.h"
#include "support/GameRecords.h"
#include "support/ScreenDriver.h"

// The shipped store over the shipped catalogue, with the menu sound player, the popup and the
// publisher kit's two receivers. The kit is told it runs on Android, so purchases reach it and
// count as pending until its answer, which a test sends as the kit would.
class StoreFixture : public testsupport::EngineFixture {
public:
    static constexpr const char* kPanel = "container/panel";

    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/MenuSoundController");
        engine::Instantiate("UI/Popup");
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        engine::GameObject::create(PayCallback::kObjectName)->AddComponent<PayCallback>();
        step();
        engine::PublisherKit::clearCalls();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    // Places the store and runs its first frame.
    void place() {
        root = engine::Instantiate("UI/Store/Store");
        ASSERT_NE(root, nullptr);
        store = root->GetComponent<StoreController>();
        ASSERT_NE(store, nullptr);
        step();
    }
    void open(StoreTypes page) {
        store->display(static_cast<int32_t>(page));
        quiet();
    }
    // Lets the sound pools' repeat interval pass and forgets what was heard.
    void quiet() {
        step(30);
        engine::AudioLog::clear();
    }

    static DataController& dc() { return *DataController::instance(); }
    static ApplicationData& app() { return *ApplicationData::instance(); }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(root); }
    bool tap(const std::string& path) { return ui().tap(std::string(kPanel) + "/" + path); }
    bool shown(const std::string& path) const { return ui().shown(std::string(kPanel) + "/" + path); }
    std::string text(const std::string& path) const { return ui().text(std::string(kPanel) + "/" + path); }
    bool storeShown() const { return ui().shown("container"); }
    static void pay(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage(PayCallback::kObjectName, "handleResult", answer));
    }
    static std::vector<std::string> charged() {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo("doChargeForString")) out.push_back(c.argumentTexts().at(0));
        return out;
    }
    static std::vector<std::string> kitLogs() {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo("commonLog")) out.push_back(c.argumentTexts().at(0));
        return out;
    }
    static size_t heard(const std::string& clip) { return engine::AudioLog::count(clip); }
    // The tab pages that show, by name.
    std::vector<std::string> shownTabs() const {
        std::vector<std::string> out;
        for (const char* tab : {"coinsTab", "ticketsTab", "freeTab", "vipTab"})
            if (shown(tab)) out.push_back(tab);
        return out;
    }

    engine::GameObject* root = nullptr;
    StoreController* store = nullptr;
};
