/*
 * Times DataController in two situations: reading values it already holds, and starting up on a
 * large SQLite store. The kept-read benchmarks share one template, which warms the value up and
 * then compares the store's access count before and after the loop. The start-up benchmark fills a
 * store on disk once, then opens it and reads it through a new controller in every pass. Both
 * install the store before the controller is reset, so that the new controller starts on the right
 * one.
 */
#include "BenchDir.h"
#include <benchmark/benchmark.h>

#include "BenchCounters.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/DataController.h"
#include "platform/Clock.h"
#include "platform/Engine.h"
#include "platform/Preferences.h"

// Targets: a kept read (coins, quality, volumes, sensitivity) under 20 ns with no store access;
// opening a 2,000-key SQLite store and reading the start-up values under 5 ms.

namespace {
namespace fs = std::filesystem;


// Fixes the clock and swaps in a memory store before the old controller is dropped, so nothing
// read in an earlier benchmark carries over into the one returned here.
DataController& freshStoreObject() {
    engine::Clock::fix(1767225600, 3 * 3600);
    engine::PlayerPrefs::useMemoryStore();
    DataController::resetInstance();
    return *DataController::instance();
}

template <typename Read>
void keptRead(benchmark::State& state, Read read) {
    DataController& d = freshStoreObject();
    // The first read may go to the store, so it happens before the access count is taken and
    // outside the timed loop.
    benchmark::DoNotOptimize(read(d));
    const uint64_t before = engine::PlayerPrefs::store().accessCount();
    for (auto _ : state) benchmark::DoNotOptimize(read(d));
    // The count spans the whole loop, so a single store access in any pass is enough to mark the
    // run as failed.
    if (engine::PlayerPrefs::store().accessCount() != before) state.SkipWithError("a kept read reached the store");
    // No scene object may outlive the run: the engine's tables go away before the world does.
    engine::Engine::reset();
}

void BM_KeptCoins(benchmark::State& state) {
    reportCounters(state, {});
    keptRead(state, [](DataController& d) { return d.coins(); });
}
BENCHMARK(BM_KeptCoins);

void BM_KeptQualityLevel(benchmark::State& state) {
    reportCounters(state, {});
    keptRead(state, [](DataController& d) { return d.qualityLevel(); });
}
BENCHMARK(BM_KeptQualityLevel);

void BM_KeptVolumes(benchmark::State& state) {
    reportCounters(state, {});
    // Each pass makes two reads, so the reported time is for the pair.
    keptRead(state, [](DataController& d) { return d.sfxVolume() + d.musicVolume(); });
}
BENCHMARK(BM_KeptVolumes);

void BM_KeptSensitivity(benchmark::State& state) {
    reportCounters(state, {});
    keptRead(state, [](DataController& d) { return d.sensitivity(); });
}
BENCHMARK(BM_KeptSensitivity);

// What most callers write: the look-up of the store object on every read.
void BM_KeptCoinsThroughInstance(benchmark::State& state) {
    reportCounters(state, {});
    // The reference passed in is ignored on purpose: the difference from BM_KeptCoins is the cost
    // of instance().
    keptRead(state, [](DataController&) { return DataController::instance()->coins(); });
}
BENCHMARK(BM_KeptCoinsThroughInstance);

// A store as a long-played installation has it: 20 bikes, 7 maps of 30 races, 100 missions,
// and the keys other parts keep beside ours, 2,000 in all.
void fillPlayedStore(engine::PreferenceStore& s) {
    // Counts writes, not distinct names, so every key written below has to be unique for the total
    // to hold.
    int keys = 0;
    auto putInt = [&](const std::string& k, int32_t v) {
        s.setInt(k, v);
        ++keys;
    };
    auto putBool = [&](const std::string& k, bool v) {
        s.setBool(k, v);
        ++keys;
    };
    auto putFloat = [&](const std::string& k, float v) {
        s.setFloat(k, v);
        ++keys;
    };
    auto putText = [&](const std::string& k, const std::string& v) {
        s.setString(k, v);
        ++keys;
    };
    // Each bike adds 12 keys: one purchase flag, eight numbers and three item lists, 240 for the
    // twenty.
    for (int b = 0; b < 20; ++b) {
        const std::string model = "Bike" + std::to_string(b);
        putBool("carPurchased_" + model, b % 3 == 0);
        for (const char* part : {"carMaxSpeed_", "carBrakingSpeed_", "carStrafeSpeed_", "carAcceleration_", "carNitro_",
                                 "carLastSelectedColor_", "carLastSelectedDecal_", "carLastSelectedTires_"})
            putInt(part + model, b % 5);
        for (const char* kind : {"color", "decal", "tire"}) {
            s.setIntList("carItems_" + model + "_" + kind, {1, 2, 4});
            ++keys;
        }
    }
    // Each map adds 62 keys: two of its own and two for each of 30 races, which makes 434 for
    // seven maps.
    for (const auto& map : EnumTraits<LevelType>::entries) {
        const std::string name = map.name;
        putInt(name + "_currentRace", 12);
        putText(name + "_lastSelectedWeather", "Night");
        for (int r = 0; r < 30; ++r) {
            putBool(name + "_race" + std::to_string(r) + "_bonus", r % 2 == 0);
            putInt(name + "_" + std::to_string(r) + "_loseRaceCount", r % 4);
        }
    }
    for (int m = 1; m <= 100; ++m) putBool("miss_" + std::to_string(m), m < 40);
    putInt("coins", 123456);
    putInt("ticketCount", 14);
    putFloat("playerLevel", 17.4f);
    putInt("playerVipPoint", 120);
    putInt("qualityLevel", 2);
    putInt("cameraMode", 1);
    putFloat("sfx", 0.7f);
    putFloat("music", 0.4f);
    putFloat("sensitivity", 5.0f);
    putText("lastSelectedCarModel", "Bike3");
    putText("lastSelectedLevel", "City2");
    putInt("installTimeStamp", 1700000000);
    putInt("launchCount", 311);
    s.setProtectedString("pass", "bench-password");
    ++keys;
    // Tops the store up to the total: 240 bike, 434 map, 100 mission and 14 single keys make 788,
    // which leaves 1212 to add. Were the keys above to pass 2000, this would be negative and the
    // loop would add nothing.
    const int filler = 2000 - keys;
    for (int i = 0; i < filler; ++i) putText("abr_test" + std::to_string(i), "group" + std::to_string(i % 4));
}

// What the application start, the loader and the main menu read before the first frame.
int64_t readStartUpValues(DataController& d) {
    // The sum has no meaning of its own; it makes the result depend on every read, so that none
    // can be optimized away once the caller keeps it.
    int64_t sum = d.installTimeStamp() + DataController::launchCount() + d.qualityLevel() + d.coins() + d.tickets() +
                  d.playerLevel() + d.playerVipLevel() + static_cast<int>(d.cameraMode()) +
                  static_cast<int>(d.controlMode()) + static_cast<int>(d.accelerationMode()) + d.trafficDirRight() +
                  d.speedUnitKMH() + static_cast<int64_t>(d.sfxVolume() + d.musicVolume() + d.sensitivity()) +
                  static_cast<int>(d.selectedLevel()) + static_cast<int>(d.selectedGameType()) +
                  static_cast<int>(d.selectedLaneType()) + static_cast<int64_t>(d.lastSelectedCarModel().size()) +
                  DataController::shouldDisplayScenarioVideo() + d.adFree() + d.pushID1() + d.pushID2() + d.pushID3() +
                  d.pushID4() + d.pushID5() + static_cast<int64_t>(d.pushToken().size()) +
                  static_cast<int64_t>(d.playerName().size());
    for (const auto& map : EnumTraits<LevelType>::entries)
        sum += d.getCurrentRaceIdForLevel(map.value) + static_cast<int>(d.getSelectedWeatherForLevel(map.value));
    // These names must match the ones fillPlayedStore writes, Bike0 to Bike19, for the reads to
    // find stored flags.
    for (int b = 0; b < 20; ++b) sum += d.isCarPurchased("Bike" + std::to_string(b));
    return sum;
}

void BM_OpenPlayedStoreAndReadStartUpValues(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    engine::Clock::fix(1767225600, 3 * 3600);
    {
        // The inner block ends this store's life before the loop, so the timed passes open the
        // folder with no other store object on it.
        auto store = engine::PlayerPrefs::makeSqliteStore(dir.path());
        fillPlayedStore(*store);
    }
    for (auto _ : state) {
        engine::PlayerPrefs::setStore(engine::PlayerPrefs::makeSqliteStore(dir.path()));
        // Dropped after the new store is in place, so the next instance() call builds a controller
        // that has kept nothing from the previous pass.
        DataController::resetInstance();
        benchmark::DoNotOptimize(readStartUpValues(*DataController::instance()));
        state.PauseTiming();
        engine::PlayerPrefs::useMemoryStore();  // closes the file outside the measured time
        state.ResumeTiming();
    }
    // Fixed text, not a count: it has to change together with the total in fillPlayedStore.
    state.SetLabel("2000 keys");
    engine::Engine::reset();
}
BENCHMARK(BM_OpenPlayedStoreAndReadStartUpValues)->Unit(benchmark::kMillisecond);

}  // namespace
