#!/usr/bin/env bash
# Builds the core, the command-line companion and the core's tests for 64-bit
# ARM with Debian's cross compiler and runs the tests under user-mode QEMU.
# The identity check among them must give the same answers, bit for bit, as
# on x86-64. Run as root on Debian 12; installs what is missing.
#   tools/test-aarch64.sh [jobs]     (default: 2)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-2}
build=build-aarch64
toolchain=$PWD/cmake/aarch64-linux-gnu.cmake

want=(g++-aarch64-linux-gnu qemu-user googletest cmake make)
tools/install-deps.sh only "${want[@]}"

# GoogleTest for aarch64, from the sources Debian ships in /usr/src/googletest.
gtest_prefix=$PWD/$build/googletest-install
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build/googletest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest_prefix" \
    -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$build/googletest" -j"$jobs"
  cmake --install "$build/googletest" >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRECHNER_BUILD_GUI=OFF -DRECHNER_BUILD_BENCH=OFF -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" >/dev/null
cmake --build "$build" -j"$jobs"

# The binaries must really be ARM code, or the run below proves nothing.
file_header=$(od -An -tx1 -j18 -N2 "$build/cli/rechner_cli" | tr -d ' ')
if [ "$file_header" != "b700" ]; then  # e_machine 183 = EM_AARCH64, little-endian
  echo "test-aarch64: $build/cli/rechner_cli is not an aarch64 executable" >&2
  exit 1
fi
if ! ctest --test-dir "$build" -N -R '^identity' | grep -q 'Total Tests: [1-9]'; then
  echo "test-aarch64: the identity check is not part of the test suite (tests/identity)" >&2
  exit 1
fi

ctest --test-dir "$build" --output-on-failure -j"$jobs"
