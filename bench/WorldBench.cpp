#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include "core/ApplicationData.h"
#include "core/DataController.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "race/LevelController.h"

namespace {
void freshWorld() {
    engine::Engine::reset();
    engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
    engine::PlayerPrefs::useMemoryStore();
    DataController::resetInstance();
    ApplicationData::currentLevelType = LevelType::City;
    ApplicationData::currentWeatherType = WeatherType::Night;
}

// Making the City theme: look, glows, locomotives and the whole tile chain, once per race.
void BM_BuildCityTheme(benchmark::State& state) {
    reportCounters(state, {});
    freshWorld();
    engine::Resources::loadTemplate("Theme/City");
    for (auto _ : state) {
        engine::GameObject* theme = engine::Instantiate("Theme/City");
        benchmark::DoNotOptimize(theme);
        state.PauseTiming();
        engine::DestroyImmediate(theme);
        state.ResumeTiming();
    }
    engine::Engine::reset();
}
BENCHMARK(BM_BuildCityTheme)->Unit(benchmark::kMillisecond);

// A frame with the laid road in the scene: the tiles cost nothing per frame.
void BM_FrameWithCityTheme(benchmark::State& state) {
    reportCounters(state, {});
    freshWorld();
    engine::Instantiate("Theme/City");
    engine::Engine::step();
    for (auto _ : state) engine::Engine::step();
    engine::Engine::reset();
}
BENCHMARK(BM_FrameWithCityTheme)->Unit(benchmark::kMicrosecond);
}  // namespace
