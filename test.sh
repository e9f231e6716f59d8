#!/usr/bin/env bash
# Builds everything and runs every test: the core's and the companion's
# tests, the window's tests, the end-to-end tests in a virtual X server and
# the Debian package's test and a short soak of the real window; then the
# window's tests under AddressSanitizer with leak checking, the core's tests
# once more under AddressSanitizer and UndefinedBehaviorSanitizer, on 64-bit
# ARM under QEMU, and a short fuzzing run of the conversion and the line
# protocol.
# Run as root on Debian 12: missing packages are installed first.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)

tools/install-deps.sh gui

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The window's tests under AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
tools/test-gui-asan.sh "$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DRECHNER_SANITIZE=ON \
  -DRECHNER_BUILD_GUI=OFF -DRECHNER_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The core on 64-bit ARM under QEMU: the same tests, and the same answers bit for bit.
tools/test-aarch64.sh "$jobs"

# The operand conversion and the line protocol under libFuzzer, 30 s each.
tools/fuzz.sh 30
