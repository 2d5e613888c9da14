/*
 * Measures three uses of a SQLite-backed preference store: replacing one integer, reading one
 * integer, and opening a filled store to read startup values. Each benchmark builds its own
 * BenchDir and fills a store there before its loop, so filling is never measured. The write
 * benchmark times each call by hand to get percentiles beside the mean. The startup benchmark also
 * times by hand, so that closing the store stays outside the figure.
 */
#include <benchmark/benchmark.h>

#include "BenchCounters.h"
#include "BenchDir.h"
#include "BenchTimes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/SqlitePreferenceStore.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using engine::SqlitePreferenceStore;


std::string keyName(int i) { return "key." + std::to_string(i); }

// One committed setInt on a store holding state.range(0) keys; about half of the game's writes
// replace an existing value, so keys cycle over the existing ones.
void BM_PrefsCommittedWrite(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    SqlitePreferenceStore store(dir.path());
    const int keys = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    for (int i = 0; i < keys; ++i) {
        names.push_back(keyName(i));
        store.setInt(names.back(), i);
    }
    std::vector<double> micros;
    // Room for 65,536 samples up front, so the vector rarely has to grow and copy itself between
    // writes.
    micros.reserve(1 << 16);
    int32_t i = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // i keeps growing past the key count: with 64 keys, i = 64 writes 64 into key.0, which
        // held 0 until then.
        store.setInt(names[static_cast<size_t>(i) % names.size()], i);
        auto t1 = Clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        ++i;
    }
    reportPercentiles(state, micros);
}
BENCHMARK(BM_PrefsCommittedWrite)->Arg(64)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PrefsRead(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    SqlitePreferenceStore store(dir.path());
    for (int i = 0; i < 2000; ++i) store.setInt(keyName(i), i);
    int i = 0;
    // Building the key string happens inside the timed loop, so its cost is part of the read
    // figure.
    for (auto _ : state) benchmark::DoNotOptimize(store.getInt(keyName(i++ % 2000)));
}
BENCHMARK(BM_PrefsRead)->Unit(benchmark::kMicrosecond);

// Game start: open a store of 2,000 keys (integrity check included) and read the values the
// first screen needs, the sealed server password among them. Closing is left out, it happens at exit.
void BM_PrefsOpenAndReadStartup(benchmark::State& state) {
    reportCounters(state, {});
    BenchDir dir;
    {
        // This store lives only in the inner block, so it is closed before the timed loop opens
        // the same folder.
        SqlitePreferenceStore store(dir.path());
        for (int i = 0; i < 2000; ++i) {
            switch (i % 4) {
                case 0: store.setInt(keyName(i), i); break;
                case 1: store.setFloat(keyName(i), static_cast<float>(i) * 0.5f); break;
                case 2: store.setString(keyName(i), "rider-" + std::to_string(i)); break;
                default: store.setIntList(keyName(i), {i, i + 1, i + 2, i + 3}); break;
            }
        }
        store.setProtectedString("pass", "server-password");
    }
    std::vector<std::string> startup;
    // A step of 101 keeps the types aligned: 101 leaves 1 when divided by 4, so key 101 * k was
    // stored with the type that k % 4 reads below. For k = 18 that is key.1818, a string in both
    // switches.
    for (int i = 0; i < 19; ++i) startup.push_back(keyName(i * 101));
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The optional lets the store be destroyed at a chosen point, after t1 is taken, and
        // before the next pass opens the folder again.
        std::optional<SqlitePreferenceStore> store(std::in_place, dir.path());
        for (size_t k = 0; k < startup.size(); ++k) {
            switch (k % 4) {
                case 0: benchmark::DoNotOptimize(store->getInt(startup[k])); break;
                case 1: benchmark::DoNotOptimize(store->getFloat(startup[k])); break;
                case 2: benchmark::DoNotOptimize(store->getString(startup[k])); break;
                default: benchmark::DoNotOptimize(store->getIntList(startup[k])); break;
            }
        }
        benchmark::DoNotOptimize(store->getProtectedString("pass"));
        auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        store.reset();
    }
}
BENCHMARK(BM_PrefsOpenAndReadStartup)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
