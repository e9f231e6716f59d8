#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them, then prints how our
# conversions compare with the standard library's on the same inputs:
#   ours/from_chars, ours/strtod (operand texts) and
#   ours/to_chars, ours/snprintf (result texts), each from median CPU times.
# Below 1 means ours is faster. Extra arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench  # the bench preset's tree
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

cmake --preset bench >/dev/null
cmake --build --preset bench -j"$jobs" --target rechner_bench >/dev/null

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
"$build/bench/rechner_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$csv" --benchmark_out_format=csv "$@"

echo
echo "Ratios of median CPU time per item (below 1: ours is faster)"
awk -F, '
  /_median"?,/ {
    name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
    t[name] = $4
  }
  function ratio(label, a, b) {
    if ((a in t) && (b in t) && t[b] > 0) printf "  %-34s %6.2f\n", label, t[a] / t[b]
  }
  END {
    ratio("convert 40 texts: ours/from_chars", "BM_Convert_Ours/0", "BM_Convert_FromChars/0")
    ratio("convert 40 texts: ours/strtod", "BM_Convert_Ours/0", "BM_Convert_Strtod/0")
    ratio("convert typical: ours/from_chars", "BM_Convert_Ours/1", "BM_Convert_FromChars/1")
    ratio("convert typical: ours/strtod", "BM_Convert_Ours/1", "BM_Convert_Strtod/1")
    ratio("format typical: ours/to_chars", "BM_Format_Ours/0", "BM_Format_ToChars/0")
    ratio("format typical: ours/snprintf", "BM_Format_Ours/0", "BM_Format_Snprintf/0")
    ratio("format random: ours/to_chars", "BM_Format_Ours/1", "BM_Format_ToChars/1")
    ratio("format random: ours/snprintf", "BM_Format_Ours/1", "BM_Format_Snprintf/1")
  }' "$csv"
