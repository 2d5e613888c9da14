#pragma once
#include <gtest/gtest.h>

#include <string>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/InputController.h"
#include "race/RaceHooks.h"
#include "support/EngineFixture.h"

// A fresh process with the shipped bike catalogue and an endless road of levelLength metres.
class RaceFixture : public testsupport::EngineFixture {
protected:
    static constexpr float kDt = engine::Engine::kFixedStep;

    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        engine::Instantiate("Data/ApplicationController");
        ASSERT_NE(ApplicationController::instance(), nullptr);
        RaceHooks::levelLength = [this] { return levelLength; };
        RaceHooks::moveTrafficToStart = [this](float l) { trafficMoved += l; };
        // The map screen sets the map before a career race; Village has no theme of its own yet.
        ApplicationData::currentLevelType = LevelType::Village;
    }

    static DataController& dc() { return *DataController::instance(); }
    static CarData& record(const std::string& model) { return *ApplicationData::getCarWithModel(model); }

    // A prepared player bike standing on its start lane, with the race running.
    CarController* rideBike(const std::string& model, GameType type = GameType::FreeRide) {
        ApplicationData::currentGameType = type;
        ApplicationData::playerCar = model;
        CarController* car = CarController::InstantiatePlayer(model);
        EXPECT_NE(car, nullptr);
        if (!car) return nullptr;
        car->realignPosition(true);
        GameController::carController.reset(car);
        GameController::inRaceScene = true;
        GameController::setGameStatus(GameStatus::INGAME);
        return car;
    }

    // Loads the race scene as the map screen would; the countdown is left running. Without
    // traffic unless asked, so no vehicle comes into what a test measures.
    // The race screens (HUD, mission bar, pause and police panels, standings, results, continue offer, loading, popup, tutorial, settings) are left out unless asked, so the race core is
    // measured alone: the hooks a test set for them stay its own.
    void startRace(GameType type, const std::string& model = "bike05", bool traffic = false, bool screens = false) {
        dc().setSelectedGameType(type);
        dc().setLastSelectedCarModel(model);
        auto startTimer = RaceHooks::startTimer;
        auto displayPause = RaceHooks::displayPause;
        auto hidePause = RaceHooks::hidePause;
        auto isPauseOpen = RaceHooks::isPauseOpen;
        auto hideUI = RaceHooks::hideUI;
        auto displayUI = RaceHooks::displayUI;
        auto brokenGlass = RaceHooks::displayBrokenGlass;
        auto nearMiss = RaceHooks::playNearMissAnimation;
        auto standingsOpen = RaceHooks::isStandingsOpen;
        auto standingsContinue = RaceHooks::standingsContinue;
        auto resultsOpen = RaceHooks::isResultsOpen;
        auto displayResults = RaceHooks::displayGameOverScreen;
        auto hideResults = RaceHooks::hideGameOverScreen;
        auto raceBonus = RaceHooks::setRaceBonus;
        auto raceEnd = RaceHooks::displayRacingRaceEnd;
        auto resetMode = RaceHooks::resetModeScreen;
        auto continueOffer = RaceHooks::displayContinueOffer;
        auto continueOpen = RaceHooks::isContinueOfferOpen;
        auto hideLoading = RaceHooks::hideLoading;
        auto missionStats = RaceHooks::showMissionStats;
        auto controlsTutorial = RaceHooks::displayControlsTutorial;
        auto highSpeedTip = RaceHooks::displayHighSpeedTip;
        auto frontLiftTip = RaceHooks::displayFrontLiftTip;
        auto nitroTip = RaceHooks::displayNitroTip;
        auto tutorialOpen = RaceHooks::isTutorialOpen;
        auto closeTutorial = RaceHooks::closeActiveTutorial;
        auto tutorialStep = RaceHooks::tutorialStep;
        auto tutorialClicked = RaceHooks::tutorialButtonClicked;
        auto showPopup = RaceHooks::showPopup;
        auto showConfirmPopup = RaceHooks::showConfirmPopup;
        auto displaySettings = RaceHooks::displaySettings;
        auto isSettingsOpen = RaceHooks::isSettingsOpen;
        auto hideSettings = RaceHooks::hideSettings;
        // What the test set stands in for screens it leaves out; the scene itself loads as the game
        // loads it, with these hooks empty until their owners wake, so an order fault shows.
        RaceHooks::startTimer = nullptr;
        RaceHooks::displayPause = nullptr;
        RaceHooks::hidePause = nullptr;
        RaceHooks::isPauseOpen = nullptr;
        RaceHooks::hideUI = nullptr;
        RaceHooks::displayUI = nullptr;
        RaceHooks::displayBrokenGlass = nullptr;
        RaceHooks::playNearMissAnimation = nullptr;
        RaceHooks::isStandingsOpen = nullptr;
        RaceHooks::standingsContinue = nullptr;
        RaceHooks::isResultsOpen = nullptr;
        RaceHooks::displayGameOverScreen = nullptr;
        RaceHooks::hideGameOverScreen = nullptr;
        RaceHooks::setRaceBonus = nullptr;
        RaceHooks::displayRacingRaceEnd = nullptr;
        RaceHooks::resetModeScreen = nullptr;
        RaceHooks::displayContinueOffer = nullptr;
        RaceHooks::isContinueOfferOpen = nullptr;
        RaceHooks::hideLoading = nullptr;
        RaceHooks::showMissionStats = nullptr;
        RaceHooks::displayControlsTutorial = nullptr;
        RaceHooks::displayHighSpeedTip = nullptr;
        RaceHooks::displayFrontLiftTip = nullptr;
        RaceHooks::displayNitroTip = nullptr;
        RaceHooks::isTutorialOpen = nullptr;
        RaceHooks::closeActiveTutorial = nullptr;
        RaceHooks::tutorialStep = nullptr;
        RaceHooks::tutorialButtonClicked = nullptr;
        RaceHooks::showPopup = nullptr;
        RaceHooks::showConfirmPopup = nullptr;
        RaceHooks::displaySettings = nullptr;
        RaceHooks::isSettingsOpen = nullptr;
        RaceHooks::hideSettings = nullptr;
        ASSERT_TRUE(engine::SceneManager::loadSceneNow("game"));
        if (!screens) {
            for (const char* name : {"HUD", "MissionsBar", "PausePanel", "PolicePanel", "Standings", "GameOver", "ExtraLife",
                                     "Loading", "Popup", "TutorialLoader", "Settings", "OnlineStandings"})
                if (engine::GameObject* g = engine::GameObject::Find(name)) engine::DestroyImmediate(g);
            RaceHooks::startTimer = startTimer;
            RaceHooks::displayPause = displayPause;
            RaceHooks::hidePause = hidePause;
            RaceHooks::isPauseOpen = isPauseOpen;
            RaceHooks::hideUI = hideUI;
            RaceHooks::displayUI = displayUI;
            RaceHooks::displayBrokenGlass = brokenGlass;
            RaceHooks::playNearMissAnimation = nearMiss;
            RaceHooks::isStandingsOpen = standingsOpen;
            RaceHooks::standingsContinue = standingsContinue;
            RaceHooks::isResultsOpen = resultsOpen;
            RaceHooks::displayGameOverScreen = displayResults;
            RaceHooks::hideGameOverScreen = hideResults;
            RaceHooks::setRaceBonus = raceBonus;
            RaceHooks::displayRacingRaceEnd = raceEnd;
            RaceHooks::resetModeScreen = resetMode;
            RaceHooks::displayContinueOffer = continueOffer;
            RaceHooks::isContinueOfferOpen = continueOpen;
            RaceHooks::hideLoading = hideLoading;
            RaceHooks::showMissionStats = missionStats;
            RaceHooks::displayControlsTutorial = controlsTutorial;
            RaceHooks::displayHighSpeedTip = highSpeedTip;
            RaceHooks::displayFrontLiftTip = frontLiftTip;
            RaceHooks::displayNitroTip = nitroTip;
            RaceHooks::isTutorialOpen = tutorialOpen;
            RaceHooks::closeActiveTutorial = closeTutorial;
            RaceHooks::tutorialStep = tutorialStep;
            RaceHooks::tutorialButtonClicked = tutorialClicked;
            RaceHooks::showPopup = showPopup;
            RaceHooks::showConfirmPopup = showConfirmPopup;
            RaceHooks::displaySettings = displaySettings;
            RaceHooks::isSettingsOpen = isSettingsOpen;
            RaceHooks::hideSettings = hideSettings;
        }
        step();
        ASSERT_NE(GameController::instance(), nullptr);
        ASSERT_NE(GameController::carController.get(), nullptr);
        if (!traffic)
            if (engine::GameObject* t = GameController::instance()->trafficObject()) t->SetActive(false);
    }

    // Whether the race made the resource, or asked for it and logged that it is missing.
    static bool madeOrAsked(const engine::GameObject* made, const std::string& path) {
        if (made && made->source && made->source->file.find(path + ".json") != std::string::npos) return true;
        return engine::Debug::contains("Race resource '" + path + "' is missing");
    }

    static void endCountdown() { GameController::instance()->screenTimerEnded(); }

    float levelLength = 2000;
    float trafficMoved = 0;
};
