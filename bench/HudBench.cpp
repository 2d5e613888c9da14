#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race_ui/InGameController.h"

namespace {
// A HUD over a moving bike with every badge showing, at the given quality.
InGameController* freshHud(int quality) {
    engine::Engine::reset();
    engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
    engine::PlayerPrefs::useMemoryStore();
    DataController::resetInstance();
    DataController::instance()->setQualityLevel(quality);
    ApplicationData::currentLaneType = LaneType::Twoway;
    engine::GameObject* bike = engine::GameObject::create("PlayerBike");
    CarController* car = bike->AddComponent<CarController>();
    car->setEnabled(false);
    car->currentSpeed = 180;
    GameController::carController.reset(car);
    GameController::selfScoreMultiplier = 3;
    GameController::currentHighSpeedDuration = 4;
    GameController::currentOppositeLaneDuration = 2;
    InGameController* hud = engine::Instantiate("UI/HUD")->GetComponent<InGameController>();
    hud->setEnabled(true);
    engine::Engine::step();
    return hud;
}

// One frame with the HUD rebuilding every text (quality 2 and up).
void BM_FrameWithHudEveryFrame(benchmark::State& state) {
    reportCounters(state, {});
    freshHud(3);
    for (auto _ : state) {
        GameController::selfScore += 13;
        engine::Engine::step();
    }
    engine::Engine::reset();
}
BENCHMARK(BM_FrameWithHudEveryFrame)->Unit(benchmark::kMicrosecond);

// A near pass: a ring label set up and its rise started.
void BM_NearPassText(benchmark::State& state) {
    reportCounters(state, {});
    InGameController* hud = freshHud(3);
    for (auto _ : state) hud->playNearMissAnimation(1, 300);
    engine::Engine::reset();
}
BENCHMARK(BM_NearPassText)->Unit(benchmark::kMicrosecond);
}  // namespace
