#!/usr/bin/env bash
# Builds the game server and its load client in release and runs the load on 127.0.0.1: requests
# a second and p50/p99/max latency for the settings sync and the opponent search at 1, 8 and 32
# keep-alive clients, then a new call beside trickling and beside idle connections. About half a
# minute; it stops by itself.
#   bash scripts/server-bench.sh                      # this tree's server
#   bash scripts/server-bench.sh --server PATH        # another build of vantoria_server
#   bash scripts/server-bench.sh --ride-samples N     # the ride every search hands out (default 2000)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORIA_TESTS=OFF -DVANTORIA_BENCH=ON >/dev/null
cmake --build "$build" -j"${JOBS:-6}" --target vantoria_server vantoria_server_load >/dev/null
exec timeout 300 "$build/bench/vantoria_server_load" "$@"
