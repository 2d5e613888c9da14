#!/usr/bin/env bash
# The game's speed figures, one line each: the race frame (time and instructions, 10 to 160
# vehicles, the vehicles actually on the road, and the instructions each added vehicle costs, per
# vehicle asked for and per vehicle on the road), a frame of the main menu scene on its
# own, a later boot to the main menu (in one process, and the whole program run with --seconds 20)
# and peak memory (ten minutes in the menu, a long 40-vehicle race).
#
#   scripts/bench.sh [--runs N] [--quick] [OTHER_CHECKOUT ...]
#
# Every checkout named after this one is measured the same way, side by side: this checkout's
# race, menu and boot benchmarks are copied into its bench/ folder (a checkout kept for measuring,
# such as a git worktree of an older commit) and it is built in its own build/release. Whole
# program runs alternate between the checkouts, so a machine that slows down slows all alike.
# Instruction counts come from callgrind (valgrind) and do not move with the machine's load.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs=7
quick=0
checkouts=("$here")
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --quick) quick=1; shift ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) checkouts+=("$(cd "$1" && pwd)"); shift ;;
  esac
done
jobs="${BENCH_JOBS:-4}"
shared=(RaceFrameBench.cpp MenuBootBench.cpp BenchInstructions.h BenchCounters.h BenchDir.h)

label() { (cd "$1" && git rev-parse --short HEAD 2>/dev/null) || basename "$1"; }

for c in "${checkouts[@]}"; do
  if [ "$c" != "$here" ]; then
    for f in "${shared[@]}"; do cmp -s "$here/bench/$f" "$c/bench/$f" || cp "$here/bench/$f" "$c/bench/$f"; done
  fi
  cmake -S "$c" -B "$c/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORIA_TESTS=OFF -DVANTORIA_BENCH=ON >/dev/null
  cmake --build "$c/build/release" -j "$jobs" --target vantoria_bench vantoria_app >/dev/null
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
vehicles=(10 20 40 80 160)
[ "$quick" = 1 ] && vehicles=(10 40 80 160)
filter="BM_RaceFrame/vehicles:($(IFS='|'; echo "${vehicles[*]}"))\$|BM_MenuFrame|BM_Boot"

# Times: the benchmark's own CPU time per frame (per boot), the median of its repetitions.
for c in "${checkouts[@]}"; do
  l="$(label "$c")"
  "$c/build/release/bench/vantoria_bench" --benchmark_filter="$filter" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, -v l="$l" '$1 ~ /_median"?$/ {
        gsub(/"/, "", $1); sub(/_median$/, "", $1)
        n = $1; sub(/^BM_RaceFrame\/vehicles:/, "race-", n); sub(/^BM_MenuFrame/, "menu", n); sub(/^BM_Boot/, "boot", n)
        printf "%-10s %-9s cpu %10.2f %s\n", l, n, $4, $5 }'
done

# Instructions: each measured step counted on its own under callgrind, divided by the runs.
count_runs=200
[ "$quick" = 1 ] && count_runs=60
if command -v valgrind >/dev/null; then
  for c in "${checkouts[@]}"; do
    l="$(label "$c")"
    out="$scratch/$l"
    mkdir -p "$out"
    (cd "$out" && VANTORIA_COUNT_RUNS=$count_runs valgrind --tool=callgrind --callgrind-out-file="$out/cg.out" \
      "$c/build/release/bench/vantoria_bench" --benchmark_filter="BM_RaceFrame/vehicles:($(IFS='|'; echo "${vehicles[*]}"))\$|BM_MenuFrame" \
      --benchmark_min_time=0.000001 --benchmark_format=csv >"$out/counted.csv" 2>/dev/null)
    (cd "$out" && VANTORIA_COUNT_RUNS=3 valgrind --tool=callgrind --callgrind-out-file="$out/boot.out" \
      "$c/build/release/bench/vantoria_bench" --benchmark_filter='BM_Boot' --benchmark_min_time=0.000001 >/dev/null 2>&1)
    python3 - "$l" "$out" "$count_runs" <<'EOF'
import glob, re, sys
label, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
counts = {}
for f in glob.glob(out + "/*.out.*"):
    trigger = summary = None
    for line in open(f, errors="replace"):
        if line.startswith("desc: Trigger: Client Request: "): trigger = line[len("desc: Trigger: Client Request: "):].strip()
        elif line.startswith("summary:"): summary = int(line.split()[1])
    if trigger and summary is not None:
        counts[trigger] = summary / (3 if trigger == "boot" else runs)
for name in sorted(counts, key=lambda n: (n.split("-")[0], int(n.split("-")[1]) if "-" in n else 0)):
    v = counts[name]
    print(f"{label:<10} {name:<9} instructions {v:12.0f}" + (" per boot" if name == "boot" else " per frame"))
race = {int(k.split("-")[1]): v for k, v in counts.items() if k.startswith("race-")}
# The vehicles that were on the road while the frames were counted: a filled road holds fewer than
# asked for, so the cost per vehicle on the road is the one that tells how a frame grows.
on_road = {}
import csv
try:
    rows = [r for r in csv.reader(open(out + "/counted.csv")) if r]
    head = next(i for i, r in enumerate(rows) if r[0] == "name")
    col = rows[head].index("vehicles")
    for r in rows[head + 1:]:
        m = re.match(r"BM_RaceFrame/vehicles:(\d+)$", r[0])
        if m and len(r) > col and r[col] not in ("", "nan"): on_road[int(m.group(1))] = float(r[col])
except (OSError, StopIteration, ValueError):
    pass
for n in sorted(on_road):
    if n in race: print(f"{label:<10} {'race-' + str(n):<9} on the road {on_road[n]:8.1f} vehicles")
steps = sorted(race)
for a, b in zip(steps, steps[1:]):
    if a >= 10:
        line = f"{label:<10} {'+' + str(a) + '-' + str(b):<9} instructions/vehicle {(race[b] - race[a]) / (b - a):8.0f}"
        if a in on_road and b in on_road and on_road[b] > on_road[a]:
            line += f"  per vehicle on the road {(race[b] - race[a]) / (on_road[b] - on_road[a]):8.0f}"
        print(line)
EOF
  done
else
  echo "valgrind is not installed: no instruction counts (scripts/install-deps.sh installs it)"
fi

# Whole program: a later run to the main menu and 20 s in it, the checkouts in turn.
for c in "${checkouts[@]}"; do
  l="$(label "$c")"
  "$c/build/release/vantoria" --seconds 1 --data-dir "$scratch/data-$l" --assets "$c/assets" >/dev/null 2>&1 || true
done
for ((i = 0; i < runs; ++i)); do
  for c in "${checkouts[@]}"; do
    l="$(label "$c")"
    /usr/bin/time -f "%U %S %M" -a -o "$scratch/boot-$l" \
      "$c/build/release/vantoria" --seconds 20 --data-dir "$scratch/data-$l" --assets "$c/assets" >/dev/null 2>&1 || true
  done
done
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
for c in "${checkouts[@]}"; do
  l="$(label "$c")"
  ms="$(awk '{ printf "%.0f\n", ($1 + $2) * 1000 }' "$scratch/boot-$l" | median)"
  printf "%-10s %-9s cpu %7s ms (whole program, --seconds 20, median of %d)\n" "$l" "run-20s" "$ms" "$runs"
done

# Peak memory: ten minutes of the menu, and a race frame benchmark long enough for ten minutes of
# game time at 40 vehicles.
for c in "${checkouts[@]}"; do
  l="$(label "$c")"
  /usr/bin/time -f "%M" -o "$scratch/menu-kb-$l" "$c/build/release/vantoria" --seconds 600 \
    --data-dir "$scratch/data-$l" --assets "$c/assets" >/dev/null 2>&1 || true
  /usr/bin/time -f "%M" -o "$scratch/race-kb-$l" "$c/build/release/bench/vantoria_bench" \
    --benchmark_filter='BM_RaceFrame/vehicles:40$' --benchmark_min_time=3 >/dev/null 2>&1 || true
  menu_kb="$(tail -1 "$scratch/menu-kb-$l")"
  race_kb="$(tail -1 "$scratch/race-kb-$l")"
  printf "%-10s %-9s peak %6.1f MiB menu (10 min), %6.1f MiB race (40 vehicles)\n" "$l" "memory" \
    "$(echo "$menu_kb" | awk '{ print $1 / 1024 }')" "$(echo "$race_kb" | awk '{ print $1 / 1024 }')"
done
