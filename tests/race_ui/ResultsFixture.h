#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/GetChild.h"
#include "core/RacingController.h"
#include "platform/Messaging.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/GameController.h"
#include "race_ui/GameOverController.h"
#include "race_ui/MissionsManager.h"
#include "race_ui/RacingUIController.h"
#include "services/AdVedioCallBack.h"
#include "services/Analytics.h"
#include "services/KestronaTools.h"
#include "platform/PublisherKit.h"
#include "support/EngineFixture.h"
#include "support/GameRecords.h"


// The figures a ride leaves in the race controller; the defaults make 1000 category coins
// (distance 500, near passes 200, high speed 200, back wheel 100) and 50 score coins.
struct Ride {
    float score = 5000;
    float km = 5;
    int32_t nearPasses = 10;
    float highSpeed = 20;
    float frontLift = 10;
    float wrongLane = 0;
    int32_t eliminated = 0;
    int32_t xp = 250;
    float maxSpeed = 180;
};

// The results screen on its own, with the shipped bike and race catalogues, the 100 missions and
// the video receiver; the race's figures are set directly, as the race controller leaves them.
class ResultsFixture : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        DataController::resetInstance();
        KestronaTools::Platform::setAndroid(true);  // so the publisher kit records what the screen asks of it
        engine::Instantiate("Data/ApplicationController");
        engine::Instantiate("Data/RacingController");
        ASSERT_NE(RacingController::instance(), nullptr);
        missions = engine::GameObject::create("MissionsManager")->AddComponent<MissionsManager>();
        receiver = engine::GameObject::create(AdVedioCallBack::kObjectName)->AddComponent<AdVedioCallBack>();
        root = engine::Instantiate("UI/GameOver");
        ASSERT_NE(root, nullptr);
        screen = root->GetComponent<GameOverController>();
        ASSERT_NE(screen, nullptr);
        step();
        rc().currentRacingType = RacingType::NormalRacing;
        ApplicationData::currentLevelType = LevelType::Village;
        ApplicationData::currentWeatherType = WeatherType::Day;
        ApplicationData::currentLaneType = LaneType::Oneway;
        ApplicationData::currentGameType = GameType::FreeRide;
        engine::PublisherKit::clearCalls();
    }
    void TearDown() override {
        KestronaTools::Platform::setAndroid(false);
        EngineFixture::TearDown();
    }

    // The texts the publisher kit's event log received, in order.
    static std::vector<std::string> kitLog() {
        std::vector<std::string> out;
        for (const auto& c : engine::PublisherKit::callsTo("commonLog"))
            if (!c.argumentTexts().empty()) out.push_back(c.argumentTexts().front());
        return out;
    }

    static RacingController& rc() { return *RacingController::instance(); }
    static DataController& dc() { return *DataController::instance(); }
    static Maps& village() { return *rc().currentMap(); }

    static void ride(const Ride& r) {
        GameController::finalScore = r.score;
        GameController::finalDistance = r.km;
        GameController::finalNearPassCount = r.nearPasses;
        GameController::finalHighspeedDuration = r.highSpeed;
        GameController::finalFrontliftDuration = r.frontLift;
        GameController::finalWrongLaneDuration = r.wrongLane;
        GameController::finalEliminatedPolice = r.eliminated;
        GameController::finalXP = r.xp;
        GameController::finalMaxSpeed = r.maxSpeed;
    }

    engine::GameObject* part(const std::string& path) const { return GetChild::Object(root, path); }
    std::string text(const std::string& path) const {
        engine::Text* t = GetChild::Text(root, path);
        return t ? t->text : std::string("<missing>");
    }
    bool shown(const std::string& path) const {
        engine::GameObject* g = part(path);
        return g && g->activeInHierarchy();
    }
    bool click(const std::string& path) const {
        engine::Button* b = GetChild::Button(root, path);
        return b && b->click();
    }
    static void video(const std::string& answer) { EXPECT_TRUE(engine::SendMessage("AdVedioCallBack", "handleResult", answer)); }

    // Coins the data store gained while the call ran.
    template <typename F>
    int32_t coinsCredited(F&& fn) {
        const int32_t before = dc().coins();
        fn();
        return dc().coins() - before;
    }

    MissionsManager* missions = nullptr;
    AdVedioCallBack* receiver = nullptr;
    engine::GameObject* root = nullptr;
    GameOverController* screen = nullptr;
};
