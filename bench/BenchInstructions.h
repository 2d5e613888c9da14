#pragma once
#include <cstdlib>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VANTORIA_BENCH_CALLGRIND 1
#endif

// Instruction counts for scripts/bench.sh. Under callgrind, with VANTORIA_COUNT_RUNS set to n, a
// benchmark runs its measured step n times more before its timed loop, with the counts zeroed
// before and dumped after under the benchmark's label; the script divides the dump by n. Anywhere
// else this does nothing, so the timings are untouched.
inline int countedRuns() {
#ifdef VANTORIA_BENCH_CALLGRIND
    if (!RUNNING_ON_VALGRIND) return 0;
    const char* n = std::getenv("VANTORIA_COUNT_RUNS");
    return n ? std::atoi(n) : 0;
#else
    return 0;
#endif
}

template <typename F>
void countInstructions(const std::string& label, F&& step) {
    const int runs = countedRuns();
    if (runs <= 0) return;
#ifdef VANTORIA_BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < runs; ++i) step();
    CALLGRIND_DUMP_STATS_AT(label.c_str());
#else
    (void)label;
    (void)step;
#endif
}
