#!/usr/bin/env bash
# Builds everything and runs every test, tier by tier (CMakePresets.json):
#   default   every test: the core's, the companion's and the window's
#             (labels core, cli, gui), the end-to-end and screen-reader tests
#             in a virtual X server (e2e, a11y), the Debian package's test
#             (package) and a short soak of the real window (soak)
#   gui-asan  the window's tests under AddressSanitizer with leak checking
#   asan      the core's tests under AddressSanitizer and UndefinedBehavior-
#             Sanitizer
#   portable-u128  the core's tests with the portable 128-bit type that
#             32-bit machines build, forced on this one
#   aarch64   the core's tests on 64-bit ARM under QEMU (tools/test-aarch64.sh)
#   armhf, i386, riscv64  the core's tests on 32-bit ARM, 32-bit x86 and
#             64-bit RISC-V under QEMU (tools/test-cross.sh)
#   armhf-window  the window and its package for 32-bit ARM, the window
#             run under QEMU (tools/test-cross-window.sh armhf), as the
#             aarch64 tier does for 64-bit ARM
# then a short fuzzing run of the conversion and the line protocol
# (tools/fuzz.sh), and last the default tier again on a fresh Debian 13 root
# (tools/fresh-root.sh), on the committed HEAD. The inner loop is one tier:
# cmake --workflow --preset fast.
# Run as root on Debian 12 or 13: missing packages are installed first, the
# whole test stack (the gui profile), where ./start.sh installs only the
# program's.
set -euo pipefail
cd "$(dirname "$0")"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

tools/install-deps.sh gui

cmake --workflow --preset default
cmake --workflow --preset gui-asan
cmake --workflow --preset asan
cmake --workflow --preset portable-u128

# The core on 64-bit ARM, 32-bit ARM and x86 and 64-bit RISC-V under QEMU:
# the same tests, and the same answers bit for bit.
tools/test-aarch64.sh
tools/test-cross.sh armhf i386 riscv64
# The window and its package on 32-bit ARM, the Raspberry Pi's Debian.
tools/test-cross-window.sh armhf

# The operand conversion and the line protocol under libFuzzer, 30 s each.
tools/fuzz.sh 30

# The default tier on a new Debian 13 machine, from a clean clone of HEAD.
# A root that cannot be made fails the run (exit code 125), never skips it.
tools/fresh-root.sh --cache "${RECHNER_FRESH_ROOT_CACHE:-/var/cache/fresh-root}" trixie \
  env CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL" CTEST_PARALLEL_LEVEL="$CTEST_PARALLEL_LEVEL" \
  bash -c 'tools/install-deps.sh gui && cmake --preset default && cmake --build --preset default &&
           ctest --preset default'
