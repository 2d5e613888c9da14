#!/usr/bin/env bash
# Installs what is missing, builds the game and runs its main job headless.
# Extra arguments go to the game, e.g. --seconds 30 --data-dir /tmp/vantoria.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORIA_TESTS=OFF -DVANTORIA_BENCH=OFF \
  -DVANTORIA_DEVTOOLS=OFF
# As many compile jobs as the cores and the memory allow: a compile of the game's larger files
# takes up to about 1.5 GiB (with the sanitizers), and a machine that swaps builds slower than fewer jobs.
cores=$(nproc)
memory_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
memory_kib=${memory_kib:-0}
jobs=$(( memory_kib / (1536 * 1024) ))
if [ "$jobs" -gt "$cores" ] || [ "$memory_kib" -eq 0 ]; then jobs=$cores; fi
if [ "$jobs" -lt 1 ]; then jobs=1; fi
cmake --build "$build" --target vantoria_app -j "$jobs"
exec "$build/vantoria" "$@"
