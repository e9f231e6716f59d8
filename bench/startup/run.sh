#!/usr/bin/env bash
# Start-up of the calculator window beside a minimal Qt 6 Widgets program
# with twelve plain widgets: time from launch until the first window is
# mapped, and resident memory once idle. A benchmark that reports figures;
# it checks nothing.
#
#   bench/startup/run.sh [--desktop] [ROUNDS] [BUILD_DIR]
#
# --desktop: as a Debian 12 GNOME desktop starts programs (session and
# accessibility bus, GTK platform theme, Noto fonts; see desktop.sh) rather
# than on a bare X server.
# ROUNDS (default 15) interleaved rounds, the two programs' order alternating
# from round to round, after one warm-up round that is not counted. BUILD_DIR
# (default build) must hold p_rechner and startup_baseline. Runs in its own
# virtual X server under openbox; each launch goes through map_watch (see
# bench/compare-calculators/map_watch.c), memory is read 2 s after the map.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scenario=bare
if [ "${1:-}" = --desktop ]; then scenario=desktop; shift; fi
rounds=${1:-15}
build=$(realpath -m "${2:-$repo/build}")
ours=$build/p_rechner/p_rechner
baseline=$build/bench/startup/startup_baseline
for program in "$ours" "$baseline"; do
  [ -x "$program" ] || { echo "missing $program; build it first: cmake --build $build" >&2; exit 2; }
done

again=("$0" "$rounds" "$build")
[ "$scenario" = desktop ] && again=("$0" --desktop "$rounds" "$build")
if [ -z "${RECHNER_IN_X_SESSION:-}" ]; then
  RECHNER_IN_X_SESSION=1 exec "$repo/tests/e2e/x_session.sh" "${again[@]}"
fi
if [ "$scenario" = desktop ] && [ -z "${RECHNER_IN_DESKTOP:-}" ]; then
  RECHNER_IN_DESKTOP=1 exec "$repo/bench/startup/desktop.sh" "${again[@]}"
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
    [ "$round" -gt 0 ] && echo "$name $line $round" >>"$results"
  done
done

median_of() {  # numbers on standard input
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
median() {  # name column
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | median_of
}
# The two programs' figures of each round, paired: ours / baseline for the
# time, ours - baseline for the memory.
per_round() {  # column operator
  awk -v c="$1" -v op="$2" '$1 == "ours" { o[$4] = $c } $1 == "baseline" { b[$4] = $c }
    END { for (r in o) if (r in b) print (op == "/" ? o[r] / b[r] : o[r] - b[r]) }' "$results" | median_of
}
om=$(median ours 2); os=$(median ours 3)
bm=$(median baseline 2); bs=$(median baseline 3)
echo "Medians of $rounds interleaved rounds ($scenario X session: Xvfb, openbox, $(nproc) CPUs):"
awk -v om="$om" -v os="$os" -v bm="$bm" -v bs="$bs" -v tr="$(per_round 2 /)" -v md="$(per_round 3 -)" 'BEGIN {
  printf "  %-18s %9s %9s\n", "", "map ms", "RSS MiB"
  printf "  %-18s %9.1f %9.1f\n", "p_rechner", om, os / 1024
  printf "  %-18s %9.1f %9.1f\n", "startup_baseline", bm, bs / 1024
  printf "  median of the rounds\047 time ratios %.3f, of their memory differences %+.2f MiB\n", tr, md / 1024
}'
