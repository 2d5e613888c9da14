#include <benchmark/benchmark.h>

#include <string>

#include "BenchCounters.h"
#include "BenchDir.h"
#include "BenchInstructions.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/ServerConfig.h"
#include "platform/Time.h"

namespace {
// A fresh engine over the shipped assets and the data folder `dir`, as the executable starts it.
void freshGame(const std::string& dir) {
    engine::Engine::reset();
    engine::Debug::setEcho(false);
    engine::Debug::clear();
    engine::Debug::setCapacity(1000);
    engine::Application::setAssetsPath(VANTORIA_ASSET_DIR);
    engine::Application::setPersistentDataPath(dir);
    engine::PlayerPrefs::openDefault(dir);
    engine::ServerConfig::loadDefaultFiles();
    engine::Random::InitState(20240601);
    engine::Time::setTimeScale(1);
}

// The boot scene up to the main menu; false when the menu does not come up.
bool bootToMenu() {
    if (!engine::SceneManager::loadSceneNow("boot")) return false;
    for (int i = 0; i < 60 * 30 && engine::SceneManager::activeSceneName() != "mainmenu"; ++i) engine::Engine::step();
    return engine::SceneManager::activeSceneName() == "mainmenu";
}

void done() {
    engine::Engine::reset();
    engine::PlayerPrefs::useMemoryStore();
}

// One frame of the main menu scene loaded on its own, without the boot scene before it.
void BM_MenuFrame(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir("menu");
    freshGame(dir.path());
    if (!engine::SceneManager::loadSceneNow("mainmenu")) {
        state.SkipWithError("the main menu scene did not load");
        done();
        return;
    }
    // A second of frames lets the screens settle the way they stay.
    for (int i = 0; i < 60; ++i) engine::Engine::step();
    countInstructions("menu", [] { engine::Engine::step(); });
    for (auto _ : state) engine::Engine::step();
    done();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

// A later start of the game, the data folder made by an earlier one: the boot scene up to the
// main menu, in one process.
void BM_Boot(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir("boot");
    freshGame(dir.path());
    if (!bootToMenu()) {
        state.SkipWithError("the game did not reach the main menu");
        done();
        return;
    }
    bool reached = true;
    const auto boot = [&] {
        freshGame(dir.path());
        reached = bootToMenu() && reached;
    };
    countInstructions("boot", boot);
    for (auto _ : state) boot();
    if (!reached) state.SkipWithError("a later start did not reach the main menu");
    done();
}
BENCHMARK(BM_Boot)->Unit(benchmark::kMillisecond);
}  // namespace
