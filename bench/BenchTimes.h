#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

// Per-call times in microseconds, reported as the label: the median and tail of single calls, not
// only the mean. A label rather than counters, because the CSV report needs every benchmark to
// carry the same counters.
inline void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    char label[96];
    std::snprintf(label, sizeof label, "median %.2f us, p99 %.2f us, max %.2f us", micros[micros.size() / 2],
                  micros[micros.size() * 99 / 100], micros.back());
    state.SetLabel(label);
}
