#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "support/EngineFixture.h"

// A player's session from a data folder with nothing in it yet, driven as a player drives it:
// the boot scene, then taps, keys and frames of game time.
class JourneyFixture : public testsupport::EngineFixture {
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
    void backKey() {
        engine::Input::tapKey(engine::KeyCode::Escape);
        step(2);
    }
};
