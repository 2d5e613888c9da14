#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (build/fuzz) and runs each for a few
# seconds on its seed corpus, a few at a time. Fails on any crash, leak, sanitizer report or
# broken property and prints the input that caused it in hex.
# VANTORIA_FUZZ_SECONDS sets the time of each target, VANTORIA_FUZZ_JOBS how many run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
seconds=${VANTORIA_FUZZ_SECONDS:-4}
jobs=${VANTORIA_FUZZ_JOBS:-3}
clangxx=$(command -v clang++ || command -v clang++-14)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$clangxx" -DVANTORIA_FUZZ=ON \
  -DVANTORIA_WERROR=ON -DVANTORIA_TESTS=OFF -DVANTORIA_BENCH=OFF
cmake --build "$build" --target fuzz_all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: its log and its exit status go to build/fuzz/runs/<name>/.
run() {
  local name=$1 work="$build/runs/$1"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  # New inputs go to the scratch corpus; the seeds in the repository stay as they are.
  local seeds=()
  [ -d "tests/fuzz/corpus/$name" ] && seeds=("tests/fuzz/corpus/$name")
  # A target's dictionary, when it has one, holds the tokens and keys its reader looks for.
  local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1)
  [ -f "tests/fuzz/dict/$name.dict" ] && options+=(-dict="tests/fuzz/dict/$name.dict")
  local status=0
  "$build/tests/fuzz/fuzz_$name" "${options[@]}" -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}" \
    >"$work/log" 2>&1 || status=$?
  echo "$status" >"$work/status"
}

names=()
while read -r target; do
  [ -n "$target" ] && names+=("${target#fuzz_}")
done <"$build/fuzz-targets.txt"
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name" &
done
wait

failed=()
summary=()
for name in "${names[@]}"; do
  work="$build/runs/$name"
  if [ "$(cat "$work/status" 2>/dev/null)" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
    summary+=("$(printf '%-18s %10s runs %8s exec/s' "$name" "${runs:-?}" "${rate:-?}")")
    continue
  fi
  failed+=("$name")
  summary+=("$(printf '%-18s FAILED' "$name")")
  echo "== fuzz target $name failed; its output:"
  tail -n 60 "$work/log"
  for input in "$work"/artifacts/*; do
    [ -f "$input" ] || continue
    echo "== the input $input in hex:"
    od -A x -t x1z -v "$input" | head -n 200
  done
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets failed: ${failed[*]}"
  exit 1
fi
