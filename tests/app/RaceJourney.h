#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/TrafficController.h"
#include "support/EngineFixture.h"
#include "support/ScreenDriver.h"

namespace journey {

using testsupport::ScreenDriver;

// A player's session from a fresh data folder, driven as a player does: taps on the screens' named
// widgets, a finger on the race's controls, the phone tilted. The helpers read only what a player sees
// or the race's own state; nothing is set behind the game's back.
class RaceJourney : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        engine::ServerConfig::reset();
        DataController::resetInstance();
        engine::PlayerPrefs::openDefault(dataDir());  // a data folder with nothing in it yet
    }
    void TearDown() override {
        engine::Input::setAcceleration({});
        engine::Engine::reset();
        engine::Http::shutdown();
        engine::ServerConfig::reset();
        EngineFixture::TearDown();
    }

    static const std::string& scene() { return engine::SceneManager::activeSceneName(); }
    static DataController& data() { return *DataController::instance(); }
    bool reach(const char* name, float seconds) {
        return stepUntil([name] { return scene() == name; }, static_cast<int>(seconds * 60));
    }
    void seconds(float s) { step(static_cast<int>(s * 60 + 0.5f)); }

    // The game starts: one second of loader, then the intro cinematic, which the player skips.
    void skipTheIntroToTheMenu() {
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("boot"));
        ASSERT_TRUE(reach("scenario", 5));
        step(30);
        ASSERT_TRUE(ScreenDriver::find("Canvas").tap("Skip"));
        ASSERT_TRUE(reach("mainmenu", 2));
        step();
    }
    // A player without a name meets the profile editor first, and names the rider.
    void nameTheRider(const char* name) {
        ScreenDriver profile = ScreenDriver::find("ProfileEditor/container");
        ASSERT_TRUE(stepUntil([&] { return profile.shown(""); }, 30));
        ASSERT_TRUE(profile.type("panel/name", name));
        ASSERT_TRUE(profile.tap("panel/ok"));
    }
    void backKey() {
        engine::Input::tapKey(engine::KeyCode::Escape);
        step(2);
    }

    // The phone tilted for one frame, as the controls tutorial asks.
    void tilt(float x) {
        engine::Input::setAcceleration({x, 0, 0});
        step();
        engine::Input::setAcceleration({});
    }

    // The rider's eyes on the road: keep to the lane while it is clear ahead, else move one lane
    // towards the one with the longest free stretch; the phone is tilted towards that lane.
    void steerTowardsTheFreestLane() {
        CarController* bike = GameController::carController.get();
        TrafficController* traffic = TrafficController::instance();
        if (!bike || !traffic) return;
        const engine::Vector3 at = bike->getPosition();
        constexpr size_t kLanes = TrafficController::lanePositions.size();
        float clear[kLanes];
        for (size_t lane = 0; lane < kLanes; ++lane) {
            clear[lane] = 1000;
            for (const auto& h : traffic->activeAI) {
                const AIController* vehicle = h.get();
                if (!vehicle || !vehicle->gameObject()->activeInHierarchy()) continue;
                const engine::Vector3 p = vehicle->transform().position();
                if (std::fabs(p.x - TrafficController::lanePositions[lane]) > 1.6f || p.z < at.z - 4) continue;
                clear[lane] = std::min(clear[lane], p.z - at.z);
            }
        }
        size_t best = lane_;
        if (clear[lane_] < 60)
            for (size_t lane = 0; lane < kLanes; ++lane)
                if (clear[lane] > clear[best] + 15) best = lane;
        if (best > lane_) ++lane_;
        else if (best < lane_) --lane_;
        const float offset = TrafficController::lanePositions[lane_] - at.x;
        engine::Input::setAcceleration({std::clamp(offset * 0.25f, -1.0f, 1.0f), 0, 0});
    }

    // The one-time tips a first ride brings up: the high-speed tip is closed; the nitro and
    // wheelie tips are answered on their spotlit button.
    void answerTips(ScreenDriver& tutorial) {
        if (tutorial.shown("highSpeed")) {
            ASSERT_TRUE(tutorial.tap("highSpeed/close"));
            ++tipsAnswered;
        }
        if ((tutorial.shown("nitro") || tutorial.shown("frontLift")) && tutorial.shown("eventButton")) {
            ASSERT_TRUE(tutorial.press("eventButton"));
            step(30);
            ASSERT_TRUE(tutorial.release("eventButton"));
            ++tipsAnswered;
        }
    }

    size_t lane_ = 2;
    int tipsAnswered = 0;
};

}  // namespace journey
