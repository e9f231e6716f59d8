#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each for a fixed time, starting from the
# seeds in fuzz/corpus/<target>. Fails on any crash, sanitizer report, broken
# property, time-out or memory blow-up; prints each target's executions and
# coverage. Run as root on Debian 12 or 13; installs clang if missing.
#   tools/fuzz.sh [seconds-per-target]     (default: 30)
# Inputs found along the way collect in build-fuzz/corpus/<target>; a failing
# input is saved as build-fuzz/artifacts/<target>-crash-... (or -timeout-,
# -oom-) and can be replayed with build-fuzz/fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build-fuzz  # the fuzz preset's tree
targets=(convert batch)

# The release's default clang (14 on Debian 12, 19 on Debian 13) and the
# libFuzzer and sanitizer run-times of that same version.
want=(clang libclang-rt-dev cmake make)
tools/install-deps.sh only "${want[@]}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2

failed=0
for target in "${targets[@]}"; do
  work=$build/corpus/$target
  log=$build/$target.log
  mkdir -p "$work" "$build/artifacts"
  echo "fuzz: $target for ${seconds} s"
  # -timeout: an input that takes 2 s is a hang; -rss_limit_mb: a leak or a
  # runaway allocation. The first corpus directory receives new inputs; the
  # committed seeds are only read.
  rc=0
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 -dict="fuzz/$target.dict" -artifact_prefix="$build/artifacts/$target-" \
    "$work" "fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:|SUMMARY: ' "$log"; then
    echo "fuzz: $target FAILED (exit $rc); the end of $log:" >&2
    tail -n 40 "$log" >&2
    failed=1
    continue
  fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$done_line")
  ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$done_line")
  corp=$(sed -E 's/.*corp: ([0-9]+).*/\1/' <<<"$done_line")
  echo "fuzz: $target passed: $execs executions in ${seconds} s, cov: $cov ft: $ft, corpus $corp inputs"
done
exit "$failed"
