/*
 * Sets up a small, repeatable road scene for race tests, with helpers that put a bike, a traffic
 * controller and vehicles on it. Set-up starts the engine, resets the race statics and then swaps
 * the vehicles' static report callbacks for recorders that append to one list in call order. A
 * controller has to exist before a vehicle is made, because the vehicle becomes its child and goes
 * into its active list. Tear-down puts the static callbacks and handles back before the engine
 * fixture shuts down, as statics would otherwise outlive the test.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/ApplicationController.h"
#include "core/DataController.h"
#include "core/RacingController.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"
#include "support/EngineFixture.h"

// A road with the shipped bike catalogue, a bike that stands still unless a test moves it,
// and a traffic controller that has not started yet. The vehicles' reports to the bike and
// the race controller are recorded instead of handled.
class TrafficFixture : public testsupport::EngineFixture {
protected:
    // Fields that a callback does not supply keep their defaults: an exit carries only its kind,
    // and a near pass leaves the side at NONE.
    struct Report {
        std::string kind;  // "enter", "stay", "exit", "nearPass"
        CollisionType side = CollisionType::NONE;
        float direction = 0;
        std::string name;
    };

    void SetUp() override {
        EngineFixture::SetUp();
        freshRoad();
        // These lambdas capture this but are stored in a static, so they are valid only while the
        // fixture lives; TearDown() has to replace them.
        AIController::reports.colliderEnter = [this](CarController&, CollisionType side, AIController& v) {
            reports.push_back({"enter", side, 0, v.gameObject()->name});
        };
        AIController::reports.colliderStay = [this](CarController&, CollisionType side, AIController& v) {
            reports.push_back({"stay", side, 0, v.gameObject()->name});
        };
        AIController::reports.colliderExit = [this](CarController&) { reports.push_back({"exit"}); };
        AIController::reports.nearPass = [this](float direction, const std::string& name) {
            reports.push_back({"nearPass", CollisionType::NONE, direction, name});
        };
    }

    // The race statics of a fresh run, the shipped bike catalogue and a road of levelLength;
    // an engine reset clears all of them.
    void freshRoad() {
        DataController::resetInstance();
        RaceHooks::reset();
        ApplicationData::currentGameType = GameType::FreeRide;
        ApplicationData::currentLevelType = LevelType::Village;
        ApplicationData::currentWeatherType = WeatherType::Day;
        ApplicationData::currentLaneType = LaneType::Oneway;
        GameController::customizedGame = false;
        GameController::eliminatedPolice = 0;
        GameController::setGameStatus(GameStatus::INGAME);
        TrafficController::currentMissionType = nullptr;
        engine::Instantiate("Data/ApplicationController");
        // A fatal failure returns from freshRoad() only, so SetUp() still installs the recorders,
        // but GoogleTest then skips the test body.
        ASSERT_NE(ApplicationController::instance(), nullptr);
        // Installed after RaceHooks::reset(). The member is read on each call, so a test can
        // change levelLength later and the hook follows.
        RaceHooks::levelLength = [this] { return levelLength; };
    }

    void TearDown() override {
        AIController::reports = AIController::defaultReports();
        TrafficController::currentMissionType = nullptr;
        // This static handle refers to the test's own bike, so it is emptied while the engine
        // objects still exist.
        GameController::carController.reset();
        GameController::customizedGame = false;
        RaceHooks::reset();
        EngineFixture::TearDown();
    }

    static DataController& dc() { return *DataController::instance(); }

    CarController* makeBike(float x = 1.45f, float z = 0, float speed = 0, const std::string& model = "bike05") {
        engine::GameObject* go = engine::GameObject::create("PlayerBike");
        CarController* car = go->AddComponent<CarController>();
        car->model = model;
        car->halfWidth = 0.4f;
        car->halfLength = 1.0f;
        car->currentSpeed = speed;
        // Makes this the race's current bike; a second makeBike() call takes the place of the
        // first here.
        GameController::carController.reset(car);
        placeBike(car, x, z);
        return car;
    }

    // Moves the bike and picks the first lane whose centre is less than 1.45 away. A lane centred
    // on 1.45 would take x between 0 and 2.9, both ends excluded. If x lies in no lane's range,
    // currentLaneIndex keeps its old value.
    static void placeBike(CarController* car, float x, float z) {
        car->transform().setPosition({x, 0, z});
        for (int i = 0; i < 4; ++i)
            if (TrafficController::lanePositions[i] - 1.45f < x && x < TrafficController::lanePositions[i] + 1.45f) {
                car->currentLaneIndex = i;
                break;
            }
    }

    // A controller object that starts on the next frame; its vehicle list is set here.
    TrafficController* makeController(std::vector<TrafficCar> cars = {}) {
        engine::GameObject* go = engine::GameObject::create("TrafficController");
        // The object stays inactive until the list is filled, so the controller never becomes
        // active with an empty list by accident of order.
        go->SetActive(false);
        TrafficController* t = go->AddComponent<TrafficController>();
        t->trafficCars = std::move(cars);
        go->SetActive(true);
        return t;
    }

    TrafficController* startController(std::vector<TrafficCar> cars = {}) {
        TrafficController* t = makeController(std::move(cars));
        step();
        return t;
    }

    // A bare vehicle on the road, owned by the controller, facing the bike's direction.
    AIController* makeVehicle(TrafficController* t, int lane, float z, float speed = 50, AIType type = AIType::NORMAL,
                              float halfLength = 2, float halfWidth = 1, const std::string& name = "car") {
        engine::GameObject* go = engine::GameObject::create(name, t->gameObject());
        AIController* ai = go->AddComponent<AIController>();
        ai->type = type;
        ai->halfLength = halfLength;
        ai->halfWidth = halfWidth;
        // With equal limits, the requested speed is the only one in the vehicle's range.
        ai->minSpeed = speed;
        ai->maxSpeed = speed;
        ai->trafficController.reset(t);
        // Type, sizes, limits and owner are set before setup(); lane, position and current speeds
        // come after it, so the test's values stand whatever setup() leaves there.
        ai->setup();
        ai->currentLaneIndex = ai->targetLaneIndex = lane;
        ai->transform().setPosition({TrafficController::lanePositions[static_cast<size_t>(lane)], 0, z});
        // Kept equal to the transform's z at creation; moving the transform later does not update
        // it.
        ai->positionZ = z;
        ai->speed = ai->targetSpeed = ai->topSpeed = speed;
        ai->setActive(true);
        t->activeAI.emplace_back(ai);
        return ai;
    }

    static float z(const AIController* ai) { return ai->transform().position().z; }
    static float x(const AIController* ai) { return ai->transform().position().x; }

    // Compares object identity, so a different vehicle with the same name does not match.
    static bool inList(const std::vector<engine::Handle<AIController>>& list, const AIController* ai) {
        return std::any_of(list.begin(), list.end(), [ai](const engine::Handle<AIController>& h) { return h.get() == ai; });
    }

    size_t countReports(const std::string& kind) const {
        return static_cast<size_t>(std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.kind == kind; }));
    }

    float levelLength = 2000;
    std::vector<Report> reports;
};
