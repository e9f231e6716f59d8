#!/usr/bin/env bash
# The cross tiers (CMakePresets.json): the core, the command-line companion
# and the core's tests, built for each named Debian architecture with
# Debian's cross compiler and run under user-mode QEMU. The identity check
# among them must give the same answers, bit for bit, as on x86-64.
#   armhf    32-bit ARM (ARMv7, hardware floating point), qemu-arm
#   i386     32-bit x86, qemu-i386; the x87 differential test runs there too
#   riscv64  64-bit RISC-V, qemu-riscv64
# Run as root on Debian 12 or 13; installs what is missing. The builds and
# the tests use CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL (default:
# 2). Prints the minutes the installation took, and each architecture's
# build and tests.
#   tools/test-cross.sh [armhf] [i386] [riscv64]    (all three without one)
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}

# Per architecture: the GNU triple of its cross compiler and the ELF
# e_machine its executables carry, as the two bytes od prints.
declare -A triple=([armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu [riscv64]=riscv64-linux-gnu)
declare -A machine=([armhf]=2800 [i386]=0300 [riscv64]=f300)  # EM_ARM 40, EM_386 3, EM_RISCV 243

arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(armhf i386 riscv64)
for arch in "${arches[@]}"; do
  if [ -z "${triple[$arch]:-}" ]; then
    echo "usage: $0 [armhf] [i386] [riscv64]" >&2
    exit 2
  fi
done

minutes() { awk -v s="$1" -v e="$(date +%s)" 'BEGIN { printf "%.1f", (e - s) / 60 }'; }

# The German locale the companion's tests read numbers in, then the cross
# compilers, QEMU and GoogleTest's sources, all in one go.
start=$(date +%s)
tools/install-deps.sh core
compilers=()
for arch in "${arches[@]}"; do compilers+=("g++-${triple[$arch]}"); done
tools/install-deps.sh only "${compilers[@]}" qemu-user googletest cmake make
summary=("install $(minutes "$start") min")

for arch in "${arches[@]}"; do
  build=build-$arch
  start=$(date +%s)
  cmake --preset "$arch" >/dev/null
  cmake --build --preset "$arch"
  built=$(minutes "$start")

  # The binaries must really be the target's code, or the run below proves nothing.
  for program in cli/rechner_cli tests/identity/rechner_identity tests/core/ext80_test; do
    if [ "$(od -An -tx1 -j18 -N2 "$build/$program" | tr -d ' ')" != "${machine[$arch]}" ]; then
      echo "test-cross: $build/$program is not an $arch executable" >&2
      exit 1
    fi
  done
  if ! ctest --preset "$arch" -N -R '^identity$' | grep -q 'Total Tests: 1'; then
    echo "test-cross: the identity check is not part of the test suite (tests/identity)" >&2
    exit 1
  fi

  start=$(date +%s)
  ctest --preset "$arch"
  tested=$(minutes "$start")
  summary+=("$arch: build $built min, tests $tested min")
done
printf 'test-cross: %s\n' "${summary[@]}"
