#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "menus/MenuScreens.h"
#include "menus/PopupController.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Messaging.h"
#include "platform/PublisherKit.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "services/AdVedioCallBack.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"
#include "support/GameRecords.h"
#include "support/ScreenDriver.h"

// The shipped catalogue, the menu sound player, the video receiver and the shared popup; the
// store and the main menu's missions button are recorders that note each call in `calls`.
class RewardsFixture : public testsupport::EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);  // so the kit records what the screens ask of it
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/RacingController");
        engine::Instantiate("Data/MenuSoundController");
        engine::Instantiate("UI/Popup");
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        step();
        engine::PublisherKit::clearCalls();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    void record() {
        MenuScreens::displayStore = [this](StoreTypes page) { calls.push_back("store(" + enumName(page) + ")"); };
        MenuScreens::buyPremiumCase = [this] { calls.push_back("buyPremiumCase"); };
        MenuScreens::setMissionsButtonInteractable = [this](bool on) { calls.push_back(on ? "missions.on" : "missions.off"); };
    }
    // Lets the sound pools' repeat interval pass and forgets what was heard and called.
    void quiet() {
        step(30);
        engine::AudioLog::clear();
        engine::PublisherKit::clearCalls();
        calls.clear();
    }

    static DataController& dc() { return *DataController::instance(); }
    static std::vector<CarData>& cars() { return ApplicationData::instance()->cars; }
    static void ownEveryBike() {
        for (CarData& car : cars()) dc().setCarPurchased(car.model, true);
    }
    static size_t heard(const std::string& clip) { return engine::AudioLog::count(clip); }
    static std::vector<std::string> kitLogs() {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo("commonLog")) out.push_back(c.argumentTexts().at(0));
        return out;
    }
    static void video(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer));
    }
    static void watched(int32_t adId) {
        video("1");
        video("2_" + std::to_string(adId));
    }
    static testsupport::ScreenDriver popup() { return testsupport::ScreenDriver::find("Popup"); }
    // Local time, here the same as UTC: the fixed day (2026-01-01) plus days, at the hour.
    static void atLocal(int64_t dayOffset, int hour, int minute = 0) {
        engine::Clock::fix(kFixedUtc + dayOffset * 86400 + hour * 3600 + minute * 60, 0);
    }

    std::vector<std::string> calls;
};
