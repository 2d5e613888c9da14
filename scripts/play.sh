#!/usr/bin/env bash
# Installs what is missing, builds the game and runs its main job headless.
# Extra arguments go to the game, e.g. --seconds 30 --data-dir /tmp/vantoria.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORIA_TESTS=OFF -DVANTORIA_BENCH=OFF \
  -DVANTORIA_DEVTOOLS=OFF
# As many compile jobs as the cores and the memory allow.
jobs=$(bash scripts/build-jobs.sh)
cmake --build "$build" --target vantoria_app -j "$jobs"
exec "$build/vantoria" "$@"
