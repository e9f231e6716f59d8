#!/usr/bin/env bash
# The window's tests (tests/gui) under AddressSanitizer, UndefinedBehavior-
# Sanitizer and LeakSanitizer, on Qt's offscreen platform. Qt itself is not
# instrumented; what it allocates once for the whole process is suppressed
# in tests/gui/lsan.supp, each entry with its reason.
#   tools/test-gui-asan.sh [jobs]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
build=build-gui-asan

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRECHNER_SANITIZE=ON \
  -DRECHNER_BUILD_GUI=ON -DRECHNER_BUILD_BENCH=OFF >/dev/null

# Only what the window's tests need: their executables are named as the
# tests are, without the "gui." in front.
mapfile -t targets < <(ctest --test-dir "$build" -N -R '^gui\.' | sed -n 's/^ *Test *#[0-9]*: gui\.//p')
[ "${#targets[@]}" -gt 0 ] || { echo "test-gui-asan: no window tests configured" >&2; exit 1; }
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_init_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/tests/gui/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -R '^gui\.' -j"$jobs"
