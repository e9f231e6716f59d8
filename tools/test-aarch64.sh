#!/usr/bin/env bash
# The aarch64 tier (CMakePresets.json), in two builds:
#  - aarch64: the core, the command-line companion and the core's tests,
#    built for 64-bit ARM with Debian's cross compiler and run under
#    user-mode QEMU. The identity check among them must give the same
#    answers, bit for bit, as on x86-64.
#  - aarch64-window: the window and the companion built for arm64 against
#    Debian's own arm64 Qt, installed through multiarch, their Debian
#    package and the window run under QEMU (tools/test-cross-window.sh
#    arm64).
# Run as root on Debian 12 or 13; adds the arm64 architecture to dpkg and
# installs what is missing. The builds and the tests use
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL (default: 2).
#   tools/test-aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}
build=build-aarch64

# The German locale the companion's tests read numbers in, then the cross
# compiler, QEMU and GoogleTest's sources.
tools/install-deps.sh core
tools/install-deps.sh only g++-aarch64-linux-gnu qemu-user googletest cmake make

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

# The window and its package for arm64.
tools/test-cross-window.sh arm64
