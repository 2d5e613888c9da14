#pragma once
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

// The CSV report takes its columns from the first benchmark it prints and aborts on a counter it
// has no column for, so every benchmark of the program reports this same set. A figure that a
// benchmark does not measure reads as nan.
struct BenchCounters {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();
    double median_us = none;
    double p99_us = none;
    double max_us = none;
    double missed = none;
    double vehicles = none;
    double components = none;
};

inline void reportCounters(benchmark::State& state, const BenchCounters& c) {
    state.counters["median_us"] = c.median_us;
    state.counters["p99_us"] = c.p99_us;
    state.counters["max_us"] = c.max_us;
    state.counters["missed"] = c.missed;
    state.counters["vehicles"] = c.vehicles;
    state.counters["components"] = c.components;
}
