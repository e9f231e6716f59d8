#!/usr/bin/env bash
# rechner_cli --batch as a whole process beside the plainest C program that
# answers the same lines (reference.c: strtod and printf("%.15G")), on the
# same million typical calculations (typical_lines.py). A benchmark that
# reports figures; it checks nothing.
#
#   bench/cli/run.sh [ROUNDS] [LINES]
#
# Builds rechner_cli in Release (build-bench, as bench/run.sh does) and the
# reference with cc -O2. ROUNDS (default 11) interleaved rounds after one
# warm-up round, each timing one run of each program with hyperfine, the
# order alternating from round to round; printed are the medians of the
# per-round ratios (ours / reference) of wall-clock, user and system time.
# Then the peak resident memory of rechner_cli (GNU time) over LINES
# (default 1000000) and ten times as many lines.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-11}
count=${2:-1000000}
build=$repo/build-bench
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: tools/install-deps.sh bench" >&2; exit 2; }
done

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRECHNER_BUILD_BENCH=ON \
  -DRECHNER_BUILD_TESTS=OFF -DRECHNER_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target rechner_cli >/dev/null
ours=$build/cli/rechner_cli

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
reference=$workdir/reference
cc -O2 -Wall -Wextra -o "$reference" "$repo/bench/cli/reference.c"
lines=$workdir/lines.txt
python3 "$repo/bench/cli/typical_lines.py" "$count" >"$lines"

# Both answer every line; a count that differs means a broken comparison.
n_ours=$("$ours" --separator , --batch <"$lines" | wc -l)
n_reference=$("$reference" <"$lines" | wc -l)
if [ "$n_ours" != "$count" ] || [ "$n_reference" != "$count" ]; then
  echo "answer counts differ: ours $n_ours, reference $n_reference, lines $count" >&2
  exit 1
fi

ours_cmd="$ours --separator , --batch < $lines"
reference_cmd="$reference < $lines"
for round in $(seq 0 "$rounds"); do
  if [ $((round % 2)) = 0 ]; then order=("$ours_cmd" "$reference_cmd"); else order=("$reference_cmd" "$ours_cmd"); fi
  hyperfine --runs 1 --style none --export-json "$workdir/round$round.json" "${order[@]}" >/dev/null 2>&1
done

python3 - "$workdir" "$rounds" "$ours_cmd" <<'PY'
import json, statistics, sys
workdir, rounds, ours_cmd = sys.argv[1], int(sys.argv[2]), sys.argv[3]
ratios = {"wall": [], "user": [], "system": []}
times = {"ours": {k: [] for k in ratios}, "reference": {k: [] for k in ratios}}
for r in range(1, rounds + 1):  # round 0 warms the caches up
    results = json.load(open(f"{workdir}/round{r}.json"))["results"]
    by_name = {("ours" if res["command"] == ours_cmd else "reference"): res for res in results}
    for key, field in (("wall", "mean"), ("user", "user"), ("system", "system")):
        o, ref = by_name["ours"][field], by_name["reference"][field]
        times["ours"][key].append(o)
        times["reference"][key].append(ref)
        ratios[key].append(o / ref if ref > 0 else float("nan"))
print(f"rechner_cli --separator , --batch against strtod + printf, {rounds} interleaved rounds")
print(f"{'':8} {'ours s':>8} {'ref s':>8} {'ours/ref':>9}   (medians; the ratio is the median of the rounds' ratios)")
for key in ratios:
    print(f"{key:8} {statistics.median(times['ours'][key]):8.3f} {statistics.median(times['reference'][key]):8.3f}"
          f" {statistics.median(ratios[key]):9.2f}")
PY

peak_kib() {  # REPEAT: peak resident KiB of rechner_cli answering the lines REPEAT times
  for _ in $(seq "$1"); do cat "$lines"; done |
    /usr/bin/time -f %M "$ours" --separator , --batch 2>&1 >/dev/null | tail -1
}
echo "peak resident memory of rechner_cli: $(peak_kib 1) KiB over $count lines, $(peak_kib 10) KiB over $((count * 10)) lines"
