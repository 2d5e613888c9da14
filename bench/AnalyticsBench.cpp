#include "BenchDir.h"
#include "BenchTimes.h"
#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/ServerConfig.h"
#include "services/Analytics.h"

namespace {
namespace fs = std::filesystem;
using Kestrona::Analytics::ABTest;
using Kestrona::Analytics::Analytics;
using Kestrona::Analytics::PropertyMap;


// A started client with the game's settings, writing into a scratch data folder, offline.
void startClient(const std::string& dir) {
    engine::Engine::reset();
    engine::ServerConfig::reset();
    engine::ServerConfig::set(engine::ServerConfig::kAnalyticsServer, "");
    engine::Application::setPersistentDataPath(dir);
    std::error_code ec;
    fs::remove(dir + "/" + Analytics::EVENT_LOG_FILE, ec);
    engine::PlayerPrefs::useMemoryStore();
    engine::Clock::fix(1767225600);
    Analytics::Builder()
        .SetBundleIdentifier("com.vantoria.ride")
        .SetBundleVersion("v1.56.0")
        .SetAbTests({ABTest(1.0f, "interstitialInterval", 4), ABTest(0.5f, "mainMenuButtonColors", 1)})
        .Build();
}

// What a race end logs: a handful of texts and numbers.
const PropertyMap& raceParameters() {
    static const PropertyMap p{{"mode", "Career"},      {"race_type", "Racing"}, {"level_id", 12},
                               {"map", "Desert"},       {"bike_id", "bike_07"},  {"control_type", "TILT"},
                               {"distance", 4123.5f},   {"coins", 1250}};
    return p;
}

// One LogEvent: the record built and appended to the event-log file. The log is restarted
// before it reaches its cap, so this is the cost while records wait to be sent.
void BM_AnalyticsLogEvent(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    startClient(dir.path());
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        if (Analytics::eventLog().size() >= Analytics::kMaxKeptRecords - 1) {
            state.PauseTiming();
            startClient(dir.path());
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        Analytics::LogEvent("levelCompleted", raceParameters());
        auto t1 = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportPercentiles(state, micros);
    engine::Engine::reset();
}
BENCHMARK(BM_AnalyticsLogEvent);

// The same once the log is full: every 500th event drops the oldest and rewrites the file.
void BM_AnalyticsLogEventAtCap(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    startClient(dir.path());
    while (Analytics::eventLog().size() < Analytics::kMaxKeptRecords) Analytics::LogEvent("filler", raceParameters());
    engine::Debug::clear();
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        Analytics::LogEvent("levelCompleted", raceParameters());
        auto t1 = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    reportPercentiles(state, micros);
    engine::Engine::reset();
}
BENCHMARK(BM_AnalyticsLogEventAtCap);

// A start-up that reads a full event-log file back (every line checked).
void BM_AnalyticsLoadFullLog(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    startClient(dir.path());
    while (Analytics::eventLog().size() < Analytics::kMaxKeptRecords - 2) Analytics::LogEvent("filler", raceParameters());
    engine::Engine::reset();
    const std::string path = dir.path() + "/" + Analytics::EVENT_LOG_FILE;
    const std::string full = *engine::readFile(path);
    for (auto _ : state) {
        state.PauseTiming();
        engine::writeFileAtomic(path, full);
        engine::Engine::reset();
        engine::PlayerPrefs::useMemoryStore();
        state.ResumeTiming();
        Analytics::Builder().SetBundleIdentifier("com.vantoria.ride").SetBundleVersion("v1.56.0").Build();
        benchmark::DoNotOptimize(Analytics::eventLog().size());
    }
    engine::Engine::reset();
}
BENCHMARK(BM_AnalyticsLoadFullLog)->Unit(benchmark::kMillisecond);

}  // namespace
