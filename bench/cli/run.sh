#!/usr/bin/env bash
# rechner_cli --batch as a whole process beside two filters that answer the
# same lines: the plainest C program (reference.c: strtod and
# printf("%.15G")) and the fastest conversions of the standard library
# (reference_charconv.cpp: std::from_chars and std::to_chars with 15 digits,
# 64 KiB buffers), on the same million typical calculations
# (typical_lines.py). A benchmark that reports figures; it checks nothing.
#
#   bench/cli/run.sh [ROUNDS] [LINES]
#
# Builds rechner_cli in Release (the bench preset, as bench/run.sh does) and the
# filters with -O2. ROUNDS (default 11) interleaved rounds after one warm-up
# round, each timing one run of each program with hyperfine, the order
# rotating from round to round; printed are each program's median times and
# the medians of the per-round ratios (ours / filter) of wall-clock, user and
# system time. Then the peak resident memory of rechner_cli (GNU time) over
# LINES (default 1000000) and ten times as many lines.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-11}
count=${2:-1000000}
build=$repo/build-bench  # the bench preset's tree
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: tools/install-deps.sh bench" >&2; exit 2; }
done

(cd "$repo" && cmake --preset bench >/dev/null && cmake --build --preset bench -j"$jobs" --target rechner_cli >/dev/null)
ours=$build/cli/rechner_cli

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
reference=$workdir/reference
cc -O2 -Wall -Wextra -o "$reference" "$repo/bench/cli/reference.c"
charconv=$workdir/charconv
c++ -std=c++20 -O2 -Wall -Wextra -o "$charconv" "$repo/bench/cli/reference_charconv.cpp"
lines=$workdir/lines.txt
python3 "$repo/bench/cli/typical_lines.py" "$count" >"$lines"

# All answer every line; a count that differs means a broken comparison.
n_ours=$("$ours" --separator , --batch <"$lines" | wc -l)
n_reference=$("$reference" <"$lines" | wc -l)
n_charconv=$("$charconv" <"$lines" | wc -l)
if [ "$n_ours" != "$count" ] || [ "$n_reference" != "$count" ] || [ "$n_charconv" != "$count" ]; then
  echo "answer counts differ: ours $n_ours, strtod $n_reference, from_chars $n_charconv, lines $count" >&2
  exit 1
fi

commands=("$ours --separator , --batch < $lines" "$reference < $lines" "$charconv < $lines")
for round in $(seq 0 "$rounds"); do
  first=$((round % 3))
  order=("${commands[@]:$first}" "${commands[@]:0:$first}")
  hyperfine --runs 1 --style none --export-json "$workdir/round$round.json" "${order[@]}" >/dev/null 2>&1
done

python3 - "$workdir" "$rounds" "${commands[@]}" <<'PY'
import json, statistics, sys
workdir, rounds = sys.argv[1], int(sys.argv[2])
names = dict(zip(sys.argv[3:6], ("ours", "strtod", "from_chars")))
keys = (("wall", "mean"), ("user", "user"), ("system", "system"))
times = {n: {k: [] for k, _ in keys} for n in names.values()}
ratios = {(other, k): [] for other in ("strtod", "from_chars") for k, _ in keys}
for r in range(1, rounds + 1):  # round 0 warms the caches up
    results = {names[res["command"]]: res for res in json.load(open(f"{workdir}/round{r}.json"))["results"]}
    for key, field in keys:
        for name in times:
            times[name][key].append(results[name][field])
        for other in ("strtod", "from_chars"):
            o, ref = results["ours"][field], results[other][field]
            ratios[(other, key)].append(o / ref if ref > 0 else float("nan"))
print(f"rechner_cli --separator , --batch against strtod + printf and from_chars + to_chars, {rounds} interleaved rounds")
print(f"{'':8} {'ours s':>8} {'strtod s':>9} {'charconv s':>11} {'ours/strtod':>12} {'ours/charconv':>14}")
for key, _ in keys:
    print(f"{key:8} {statistics.median(times['ours'][key]):8.3f} {statistics.median(times['strtod'][key]):9.3f}"
          f" {statistics.median(times['from_chars'][key]):11.3f} {statistics.median(ratios[('strtod', key)]):12.2f}"
          f" {statistics.median(ratios[('from_chars', key)]):14.2f}")
print("(medians; each ratio is the median of the rounds' ratios)")
PY

peak_kib() {  # REPEAT: peak resident KiB of rechner_cli answering the lines REPEAT times
  for _ in $(seq "$1"); do cat "$lines"; done |
    /usr/bin/time -f %M "$ours" --separator , --batch 2>&1 >/dev/null | tail -1
}
echo "peak resident memory of rechner_cli: $(peak_kib 1) KiB over $count lines, $(peak_kib 10) KiB over $((count * 10)) lines"
