#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "BenchCounters.h"
#include "BenchDir.h"
#include "BenchInstructions.h"
#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"
#include "platform/World.h"
#include "race/AIController.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/RaceHooks.h"
#include "race/TrafficController.h"

namespace {
constexpr int kNormalDensity = 0;

// The road's pools scaled so `vehicles` of ordinary traffic can be out at once, in the shipped mix.
void scalePools(TrafficController& traffic, int vehicles) {
    int shipped = 0;
    for (const TrafficCar& c : traffic.trafficCars)
        if (c.type == AIType::NORMAL || c.type == AIType::LONG) shipped += c.count;
    if (shipped == 0) return;
    int made = 0;
    for (TrafficCar& c : traffic.trafficCars) {
        if (c.type != AIType::NORMAL && c.type != AIType::LONG) continue;
        c.count = std::max(1, static_cast<int>(std::lround(static_cast<double>(c.count) * vehicles / shipped)));
        made += c.count;
    }
    // Rounding may leave the pools a few short or over; the first entry takes the difference.
    for (TrafficCar& c : traffic.trafficCars)
        if (c.type == AIType::NORMAL) {
            c.count = std::max(1, c.count + vehicles - made);
            break;
        }
}

// The gap the spawner keeps in a lane, short enough for `vehicles` to fit on the 400 m around the bike.
float spawnGapFor(int vehicles) { return std::clamp(1600.0f / static_cast<float>(vehicles) - 10.0f, 2.0f, 200.0f); }

// Steering that takes the bike from the outer left lane to the outer right one and back every
// eight seconds, clear of the road's edges.
float steering() {
    const CarController* bike = GameController::carController.get();
    if (!bike) return 0;
    const float t = static_cast<float>(engine::Time::frameCount()) * engine::Engine::kFixedStep;
    const float target = 4.2f * std::sin(t * 2 * engine::Mathf::PI / 8);
    return engine::Mathf::Clamp((target - bike->getPosition().x) * 0.8f, -1.0f, 1.0f);
}

// One frame with the steering set. A filled road keeps its spawner eager, so a vehicle that
// leaves the road is replaced as soon as the pools and the spawn gap allow.
void ride(TrafficController* traffic, int vehicles) {
    engine::Input::setAxis("Horizontal", steering());
    if (vehicles != kNormalDensity) traffic->nextAISpawnTime = 0;
    engine::Engine::step();
}

// The game as the executable boots it, in a scratch data folder, up to the main menu; then the
// free ride that the menu would start, with its screens, past the countdown and with gas held.
// False (with the reason in `error`) when the race does not come up.
bool startRace(const BenchDir& dir, int vehicles, std::string& error) {
    engine::Engine::reset();
    engine::Debug::setEcho(false);
    engine::Debug::clear();
    engine::Debug::setCapacity(1000);
    engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
    engine::Application::setPersistentDataPath(dir.path());
    engine::PlayerPrefs::openDefault(dir.path());
    engine::ServerConfig::loadDefaultFiles();
    engine::Random::InitState(20240601);
    engine::Time::setTimeScale(1);
    if (!engine::SceneManager::loadSceneNow("boot")) {
        error = "the boot scene did not load";
        return false;
    }
    for (int i = 0; i < 60 * 30 && engine::SceneManager::activeSceneName() != "mainmenu"; ++i) engine::Engine::step();
    if (engine::SceneManager::activeSceneName() != "mainmenu") {
        error = "the game did not reach the main menu";
        return false;
    }

    DataController* data = DataController::instance();
    data->setSelectedGameType(GameType::FreeRide);
    data->setLastSelectedCarModel("bike05");
    data->setQualityLevel(3);
    data->setControlMode(ControlMode::JOYSTICK);
    data->setAccelerationMode(AccelerationMode::MANUEL);
    data->setShouldDisplayTutorialForControls(false);
    data->setShouldDisplayTutorialForHighSpeed(false);
    data->setShouldDisplayTutorialForFrontLift(false);
    data->setShouldDisplayTutorialForNitro(false);
    if (vehicles != kNormalDensity)
        RaceHooks::enableTraffic = [vehicles](bool) {
            // Called as the race wakes its traffic, before the pools are made.
            if (GameController* gc = GameController::instance())
                if (TrafficController* t = gc->trafficController.get()) scalePools(*t, vehicles);
        };
    engine::SceneManager::LoadScene("game");
    // The load happens at the end of this frame; the race sets itself up at the start of the next.
    engine::Engine::step();
    engine::Engine::step();
    GameController* gc = GameController::instance();
    TrafficController* traffic = gc ? gc->trafficController.get() : nullptr;
    if (!gc || !GameController::carController.get() || !traffic) {
        error = "the race scene has no race controller, bike or traffic";
        return false;
    }

    // Contacts are not reported to the bike, so no crash ends the race being measured.
    AIController::reports.colliderEnter = nullptr;
    AIController::reports.colliderStay = nullptr;
    AIController::reports.colliderExit = nullptr;

    gc->screenTimerEnded();
    engine::Input::pressKey(engine::KeyCode::UpArrow);
    if (vehicles != kNormalDensity) traffic->currentSpawnDistance = spawnGapFor(vehicles);
    // Twenty seconds at speed fill the road the way it stays.
    for (int i = 0; i < 60 * 20; ++i) {
        ride(traffic, vehicles);
    }
    if (GameController::gameStatus() != GameStatus::INGAME) {
        error = "the race stopped before it was measured";
        return false;
    }
    return true;
}

// One frame of a free ride through traffic, with the HUD and every race screen in the scene.
// Argument: ordinary vehicles the road is filled with (0: the road as the game fills it).
void BM_RaceFrame(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir("race");
    std::string error;
    if (!startRace(dir, static_cast<int>(state.range(0)), error)) {
        state.SkipWithError(error.c_str());
        engine::Engine::reset();
        return;
    }
    TrafficController* traffic = GameController::instance()->trafficController.get();
    double onRoad = 0;
    int64_t frames = 0;
    const int vehicles = static_cast<int>(state.range(0));
    // The vehicles on the road, averaged over the frames whose instructions are counted when they
    // are, so the script can divide the instructions by the traffic that actually drove.
    double countedOnRoad = 0;
    int64_t countedFrames = 0;
    countInstructions("race-" + std::to_string(vehicles), [&] {
        ride(traffic, vehicles);
        countedOnRoad += static_cast<double>(traffic->activeAI.size());
        ++countedFrames;
    });
    for (auto _ : state) {
        ride(traffic, vehicles);
        onRoad += static_cast<double>(traffic->activeAI.size());
        ++frames;
    }
    if (GameController::gameStatus() != GameStatus::INGAME) state.SkipWithError("the race stopped while it was measured");
    BenchCounters c;
    if (countedFrames > 0) c.vehicles = countedOnRoad / static_cast<double>(countedFrames);
    else c.vehicles = frames ? onRoad / static_cast<double>(frames) : 0;
    c.components = static_cast<double>(engine::World::get().components.size());
    reportCounters(state, c);
    engine::Input::releaseKey(engine::KeyCode::UpArrow);
    engine::Engine::reset();
    engine::PlayerPrefs::useMemoryStore();
}
BENCHMARK(BM_RaceFrame)
    ->ArgName("vehicles")
    ->Arg(kNormalDensity)
    ->Arg(10)
    ->Arg(20)
    ->Arg(40)
    ->Arg(80)
    ->Arg(160)
    ->Unit(benchmark::kMicrosecond);
}  // namespace
