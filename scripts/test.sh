#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORIA_SANITIZE=ON -DVANTORIA_WERROR=ON \
  -DVANTORIA_TESTS=ON -DVANTORIA_BENCH=ON
# As many compile jobs as the cores and the memory allow: a compile of the game's larger files
# takes up to about 1.5 GiB (with the sanitizers), and a machine that swaps builds slower than fewer jobs.
cores=$(nproc)
memory_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
memory_kib=${memory_kib:-0}
jobs=$(( memory_kib / (1536 * 1024) ))
if [ "$jobs" -gt "$cores" ] || [ "$memory_kib" -eq 0 ]; then jobs=$cores; fi
if [ "$jobs" -lt 1 ]; then jobs=1; fi
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# Then every reader of outside input, fuzzed for a few seconds each (clang, build/fuzz).
bash scripts/fuzz.sh
