#!/usr/bin/env bash
# The aarch64 tier (CMakePresets.json): builds the core, the command-line
# companion and the core's tests for 64-bit ARM with Debian's cross compiler
# and runs the tests under user-mode QEMU. The identity check among them must
# give the same answers, bit for bit, as on x86-64. Run as root on Debian 12;
# installs what is missing. The build and the tests use
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL (default: 2).
#   tools/test-aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}
build=build-aarch64

want=(g++-aarch64-linux-gnu qemu-user googletest cmake make)
tools/install-deps.sh only "${want[@]}"

cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64

# The binaries must really be ARM code, or the run below proves nothing.
file_header=$(od -An -tx1 -j18 -N2 "$build/cli/rechner_cli" | tr -d ' ')
if [ "$file_header" != "b700" ]; then  # e_machine 183 = EM_AARCH64, little-endian
  echo "test-aarch64: $build/cli/rechner_cli is not an aarch64 executable" >&2
  exit 1
fi
if ! ctest --preset aarch64 -N -R '^identity$' | grep -q 'Total Tests: 1'; then
  echo "test-aarch64: the identity check is not part of the test suite (tests/identity)" >&2
  exit 1
fi

ctest --preset aarch64
