#!/usr/bin/env bash
# The aarch64 tier (CMakePresets.json), in two builds:
#  - aarch64: the core, the command-line companion and the core's tests,
#    built for 64-bit ARM with Debian's cross compiler and run under
#    user-mode QEMU. The identity check among them must give the same
#    answers, bit for bit, as on x86-64.
#  - aarch64-window: the window and the companion built for arm64 against
#    Debian's own arm64 Qt, installed through multiarch. Their Debian
#    package is made and checked with lintian, and the window, run under
#    QEMU on a virtual desktop, computes 12,5 * 4 typed on the keyboard; its
#    picture must be docs/screenshot.png pixel for pixel, and the native
#    window's (build/p_rechner/p_rechner) when that is built.
# Run as root on Debian 12 or 13; adds the arm64 architecture to dpkg and
# installs what is missing. The builds and the tests use
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL (default: 2).
#   tools/test-aarch64.sh
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-2}
build=build-aarch64

# The arm64 libraries install beside the machine's own.
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  dpkg --add-architecture arm64
fi
# The core's build, the German locale the window is tested in, and then the
# cross compiler, QEMU and GoogleTest's sources; the build machine's Qt (its
# tools and their CMake files) and the target's; the package's tools; and
# what the desktop test kit (tests/desktop) drives a window with.
tools/install-deps.sh core
want=(g++-aarch64-linux-gnu qemu-user googletest cmake make
      qt6-base-dev qt6-base-dev:arm64
      dpkg-dev file lintian appstream
      fonts-dejavu-core xvfb openbox xdotool xclip x11-utils x11-xserver-utils imagemagick
      at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0 python3-xlib)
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

# --- The window and its package for arm64 ----------------------------------
window_build=build-aarch64-window
cmake --preset aarch64-window >/dev/null
cmake --build --preset aarch64-window
for program in p_rechner/p_rechner cli/rechner_cli; do
  if [ "$(od -An -tx1 -j18 -N2 "$window_build/$program" | tr -d ' ')" != b700 ]; then
    echo "test-aarch64: $window_build/$program is not an aarch64 executable" >&2
    exit 1
  fi
done

tests/package/cross_package_test.sh "$window_build" arm64 AArch64 qemu-aarch64

native=()
if [ -x build/p_rechner/p_rechner ]; then
  native=(build/p_rechner/p_rechner)
else
  echo "test-aarch64: no native build/p_rechner/p_rechner; the arm64 window is compared with docs/screenshot.png only"
fi
PYTHONPATH=tests /usr/bin/python3 tests/e2e/emulated_window.py qemu-aarch64 "$window_build/p_rechner/p_rechner" \
  "$window_build/pictures" docs/screenshot.png "${native[@]}"
