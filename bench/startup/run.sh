#!/usr/bin/env bash
# Start-up of the calculator window beside a minimal Qt 6 Widgets program
# with twelve plain widgets: time from launch until the first window is
# mapped, and resident memory once idle. A benchmark that reports figures;
# it checks nothing.
#
#   bench/startup/run.sh [ROUNDS] [BUILD_DIR]
#
# ROUNDS (default 15) interleaved rounds, the two programs' order alternating
# from round to round, after one warm-up round that is not counted. BUILD_DIR
# (default build) must hold p_rechner and startup_baseline. Runs in its own
# virtual X server under openbox; each launch goes through map_watch (see
# bench/compare-calculators/map_watch.c), memory is read 2 s after the map.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-15}
build=$(realpath -m "${2:-$repo/build}")
ours=$build/p_rechner/p_rechner
baseline=$build/bench/startup/startup_baseline
for program in "$ours" "$baseline"; do
  [ -x "$program" ] || { echo "missing $program; build it first: cmake --build $build" >&2; exit 2; }
done

if [ -z "${RECHNER_IN_X_SESSION:-}" ]; then
  RECHNER_IN_X_SESSION=1 exec "$repo/tests/e2e/x_session.sh" "$0" "$rounds" "$build"
fi

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cc -O2 -Wall -Wextra -o "$workdir/map_watch" "$repo/bench/compare-calculators/map_watch.c" -lX11
mkdir -p "$workdir/runtime" && chmod 700 "$workdir/runtime"
export XDG_RUNTIME_DIR="$workdir/runtime" LC_ALL=C

results=$workdir/results
: >"$results"
for round in $(seq 0 "$rounds"); do
  if [ $((round % 2)) = 0 ]; then order=(ours baseline); else order=(baseline ours); fi
  for name in "${order[@]}"; do
    [ "$name" = ours ] && program=$ours || program=$baseline
    line=$(env -u LC_ALL LANG=C.UTF-8 "$workdir/map_watch" 2000 "$program" 2>/dev/null) || {
      echo "round $round: $name showed no window" >&2; continue; }
    [ "$round" -gt 0 ] && echo "$name $line" >>"$results"
  done
done

median() {  # name column
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
om=$(median ours 2); os=$(median ours 3)
bm=$(median baseline 2); bs=$(median baseline 3)
echo "Medians of $rounds interleaved rounds (Xvfb, openbox, $(nproc) CPUs):"
awk -v om="$om" -v os="$os" -v bm="$bm" -v bs="$bs" 'BEGIN {
  printf "  %-18s %9s %9s\n", "", "map ms", "RSS MiB"
  printf "  %-18s %9.1f %9.1f\n", "p_rechner", om, os / 1024
  printf "  %-18s %9.1f %9.1f\n", "startup_baseline", bm, bs / 1024
  printf "  time ratio %.3f (goal <= 1.10), memory difference %+.1f MiB (goal <= 3)\n", om / bm, (os - bs) / 1024
}'
