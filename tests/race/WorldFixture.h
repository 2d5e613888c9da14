#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "race/GameController.h"
#include "race/LevelController.h"
#include "race/LevelTile.h"
#include "race/RaceHooks.h"
#include "race/WeatherOverlays.h"
#include "support/EngineFixture.h"

// A fresh process for the race world: default race selection, a data store that has read
// nothing, no race hooks and no bike.
class WorldFixture : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        resetRaceStatics();
    }
    void TearDown() override {
        resetRaceStatics();
        EngineFixture::TearDown();
    }

    static DataController& dc() { return *DataController::instance(); }

    // The stored quality, raising the change event even when the level does not change.
    static void setQuality(int32_t level) {
        dc().setQualityLevel(level == 0 ? 1 : 0);
        dc().setQualityLevel(level);
    }

    // The theme as the race controller makes it for a map and time of day.
    static LevelController* makeTheme(const std::string& path, LevelType map, WeatherType time) {
        ApplicationData::currentLevelType = map;
        ApplicationData::currentWeatherType = time;
        engine::GameObject* theme = engine::Instantiate(path);
        return theme ? theme->GetComponent<LevelController>() : nullptr;
    }

    // A free ride on a map and time of day, set up by the race scene as the map screen leaves it.
    static bool startFreeRide(LevelType map, WeatherType time) {
        if (!ApplicationController::instance()) engine::Instantiate("Data/ApplicationController");
        dc().setSelectedGameType(GameType::FreeRide);
        dc().setSelectedLevel(map);
        dc().setSelectedWeatherForLevel(map, time);
        dc().setLastSelectedCarModel("bike01");
        if (!engine::SceneManager::loadSceneNow("game")) return false;
        engine::Engine::step();
        return GameController::instance() != nullptr;
    }

private:
    static void resetRaceStatics() {
        ApplicationController::resetStatics();
        DataController::resetInstance();
        RaceHooks::reset();
        WeatherOverlays::reset();
        GameController::carController.reset();
    }
};
