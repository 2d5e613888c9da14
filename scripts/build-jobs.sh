#!/usr/bin/env bash
# Prints how many compile jobs the machine takes: as many as the cores and the free memory allow.
# A compile of the game's larger files takes up to about 1.5 GiB (with the sanitizers), and a
# machine that swaps builds slower than one running fewer jobs.
set -euo pipefail
cores=$(nproc)
memory_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || true)
memory_kib=${memory_kib:-0}
jobs=$((memory_kib / (1536 * 1024)))
if [ "$memory_kib" -eq 0 ] || [ "$jobs" -gt "$cores" ]; then jobs=$cores; fi
if [ "$jobs" -lt 1 ]; then jobs=1; fi
echo "$jobs"
