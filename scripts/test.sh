#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/asan
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTORIA_SANITIZE=ON -DVANTORIA_WERROR=ON \
  -DVANTORIA_TESTS=ON -DVANTORIA_BENCH=ON
# As many compile jobs as the cores and the memory allow.
jobs=$(bash scripts/build-jobs.sh)
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
# Then every reader of outside input, fuzzed for a few seconds each (clang, build/fuzz).
bash scripts/fuzz.sh
