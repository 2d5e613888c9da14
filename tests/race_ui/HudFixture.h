#pragma once
#include <gtest/gtest.h>

#include <string>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race_ui/InGameController.h"
#include "support/EngineFixture.h"

// The shipped template of a race screen in place of any copy the loaded scene already holds,
// so a test drives one screen it made, whatever the scene ships.
template <typename T>
T* freshScreen(const std::string& templatePath) {
    while (T* old = engine::FindObjectOfType<T>(true)) engine::DestroyImmediate(old->gameObject());
    engine::GameObject* made = engine::Instantiate(templatePath);
    return made ? made->GetComponent<T>() : nullptr;
}

// The shipped HUD template over a bare player bike that stands still: tests set its speed,
// status and place themselves. No race controller, so only the HUD moves the race along.
class HudFixture : public testsupport::EngineFixture {
protected:
    static constexpr float kDt = engine::Engine::kFixedStep;

    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        ASSERT_NE(ApplicationController::instance(), nullptr);
        ApplicationData::currentGameType = GameType::FreeRide;
        ApplicationData::currentLaneType = LaneType::Oneway;
        GameController::setGameStatus(GameStatus::STARTING);
        dc().setQualityLevel(3);
        dc().setCameraMode(CameraMode::TOP);
    }

    void TearDown() override {
        GameController::carController.reset();
        EngineFixture::TearDown();
    }

    static DataController& dc() { return *DataController::instance(); }

    // A player bike standing at x on the road, `metres` ridden; disabled so nothing moves it.
    CarController* makeBike(float x = 0, float metres = 0) {
        engine::GameObject* go = engine::GameObject::create("PlayerBike");
        car = go->AddComponent<CarController>();
        car->setEnabled(false);
        car->totalDistance = metres;
        go->transform().setPosition({x, 0, 0});
        GameController::carController.reset(car);
        return car;
    }

    // The HUD as the race scene holds it; switched on as the race does when the bike is ready.
    InGameController* makeHud(bool enable = true) {
        engine::GameObject* go = engine::Instantiate("UI/HUD");
        EXPECT_NE(go, nullptr);
        if (!go) return nullptr;
        hud = go->GetComponent<InGameController>();
        if (enable) {
            hud->setEnabled(true);
            step();
        }
        return hud;
    }

    engine::Text* text(const std::string& path) const { return GetChild::Text(hud->gameObject(), path); }
    std::string shown(const std::string& path) const {
        engine::Text* t = text(path);
        return t ? t->text : "<missing " + path + ">";
    }
    engine::GameObject* object(const std::string& path) const { return GetChild::Object(hud->gameObject(), path); }

    CarController* car = nullptr;
    InGameController* hud = nullptr;
};
