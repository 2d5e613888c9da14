/*
 * Builds the scene that the garage tests share and gives them short ways to tap, read and answer
 * it. SetUp creates the data objects and the video receiver, and open then adds the garage, so
 * root and garage are null until a test calls it. Whatever the garage must find when it opens,
 * such as owned bikes or saved picks, has to be written before that call. Coach and store calls
 * land in `calls`, while sounds and kit calls are kept in logs outside the fixture.
 */
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "core/ApplicationData.h"
#include "core/CarData.h"
#include "core/DataController.h"
#include "economy/GarageController.h"
#include "menus/MenuScreens.h"
#include "menus/SharedMenusController.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "platform/Messaging.h"
#include "platform/Preferences.h"
#include "platform/PublisherKit.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "services/AdVedioCallBack.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"
#include "support/EngineFixture.h"
#include "support/GameRecords.h"
#include "support/ScreenDriver.h"

// The shipped garage over the shipped catalogue, with the menu sound player, the video receiver
// and a top bar. The coach and the store are recorders: each call is noted in `calls`.
class GarageFixture : public testsupport::EngineFixture {
public:
    static constexpr const char* kContainer = "ui/container";

    void SetUp() override {
        EngineFixture::SetUp();
        // Dropped before the prefabs are created, so that they do not start from data held by an
        // earlier test.
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);  // so the kit records what the garage asks of it
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/RacingController");
        engine::Instantiate("Data/MenuSoundController");
        engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        engine::GameObject::create("TopBar")->AddComponent<SharedMenusController>();
        step();
        // Forgets the kit calls made while the scene started up.
        engine::PublisherKit::clearCalls();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    // Places the garage and runs its first frame, then opens it.
    void open(bool display = true) {
        // Each call overwrites root and garage, so a test that opens in a loop destroys the old
        // root first.
        root = engine::Instantiate("UI/Garage/Garage");
        ASSERT_NE(root, nullptr);
        garage = root->GetComponent<GarageController>();
        ASSERT_NE(garage, nullptr);
        // Set before the first frame, so that the garage's start already meets the recorders.
        record();
        step();
        if (display) garage->display();
        quiet();
    }
    void record() {
        // The radius is cut to a whole number and "left" is added only when `right` is false,
        // giving texts such as "coach(15, image, 100)".
        MenuScreens::displayCoach = [this](int32_t type, engine::GameObject* target, float radius, bool right, float) {
            calls.push_back("coach(" + std::to_string(type) + ", " + (target ? target->name : std::string("none")) +
                            ", " + std::to_string(static_cast<int>(radius)) + (right ? "" : ", left") + ")");
        };
        MenuScreens::displayStore = [this](StoreTypes page) { calls.push_back("store(" + enumName(page) + ")"); };
    }
    // Lets the sound pools' repeat interval pass and forgets what was heard and called.
    void quiet() {
        // Without the wait, a sound repeated soon after could be held back and a test would
        // wrongly count none. Kit calls are not cleared here; tests that count them clear them on
        // their own.
        step(30);
        engine::AudioLog::clear();
        calls.clear();
    }

    // Looked up on each call and not kept, because tests replace the data controller and the
    // catalogue while they run.
    static DataController& dc() { return *DataController::instance(); }
    static std::vector<CarData>& cars() { return ApplicationData::instance()->cars; }
    static CarData& car(int32_t position) { return cars()[static_cast<size_t>(position)]; }
    testsupport::ScreenDriver ui() const { return testsupport::ScreenDriver(root); }
    bool tap(const std::string& path) { return ui().tap(std::string(kContainer) + "/" + path); }
    bool shown(const std::string& path) const { return ui().shown(std::string(kContainer) + "/" + path); }
    std::string text(const std::string& path) const { return ui().text(std::string(kContainer) + "/" + path); }
    CarData& onShow() const { return *garage->currentCarData(); }
    // Browses with the arrows to a catalogue position.
    void showPosition(int32_t position) {
        while (garage->currentCarIndex != position) ASSERT_TRUE(tap("next"));
    }
    // Writes the purchase straight to the data, without the garage's buy button.
    static void own(int32_t position) { dc().setCarPurchased(car(position).model, true); }
    static void video(const std::string& answer) {
        EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer));
    }
    // A watched video takes two messages: watched(10) sends "1" and then "2_10". Sending the
    // second alone plays a video that ended unwatched.
    static void watched(int32_t adId) {
        video("1");
        video("2_" + std::to_string(adId));
    }
    // One inner list per call, holding its arguments as text, so both the number of calls and
    // their contents can be compared at once.
    static std::vector<std::vector<std::string>> kitCalls(const std::string& method) {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : engine::PublisherKit::callsTo(method)) out.push_back(c.argumentTexts());
        return out;
    }
    static std::vector<std::string> kitLogs() {
        std::vector<std::string> out;
        for (const auto& c : kitCalls("commonLog")) out.push_back(c.at(0));
        return out;
    }
    static size_t heard(const std::string& clip) { return engine::AudioLog::count(clip); }

    engine::GameObject* root = nullptr;
    GarageController* garage = nullptr;
    std::vector<std::string> calls;
};
