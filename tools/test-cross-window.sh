#!/usr/bin/env bash
# The window tier of another Debian architecture (CMakePresets.json,
# ARCH-window): the window and the companion cross-built against Debian's
# own Qt for that architecture, installed beside the machine's through
# multiarch. Their Debian package is made and checked with lintian
# (tests/package/cross_package_test.sh), and the window, run under QEMU on a
# virtual desktop, computes 12,5 * 4 typed on the keyboard; its picture must
# be docs/screenshot.png pixel for pixel, and the native window's
# (build/p_rechner/p_rechner) when that is built.
#   arm64   64-bit ARM, preset aarch64-window, qemu-aarch64
#   armhf   32-bit ARM (ARMv7, hardware floating point), preset
#           armhf-window, qemu-arm
# Run as root on Debian 12 or 13; adds the architecture to dpkg and installs
# what is missing (the target's libc6 and the machine's must be the same
# version, so this may bring the machine's own packages to the newest point
# release). The build uses CMAKE_BUILD_PARALLEL_LEVEL (default: 2). Prints
# the minutes the installation, the build and the tests took.
#   tools/test-cross-window.sh arm64|armhf
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}

arch=${1:-}
# Per architecture: the preset, the cross compiler's GNU triple, the ELF
# e_machine its executables carry (as the two bytes od prints, and as
# readelf names it) and the emulator.
case $arch in
  arm64) preset=aarch64-window triple=aarch64-linux-gnu machine=b700 machine_name=AArch64 emulator=qemu-aarch64 ;;
  armhf) preset=armhf-window triple=arm-linux-gnueabihf machine=2800 machine_name=ARM emulator=qemu-arm ;;
  *) echo "usage: $0 arm64|armhf" >&2; exit 2 ;;
esac
build=build-$preset

minutes() { awk -v s="$1" -v e="$(date +%s)" 'BEGIN { printf "%.1f", (e - s) / 60 }'; }

# The target's libraries install beside the machine's own.
start=$(date +%s)
if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
  dpkg --add-architecture "$arch"
fi
# The German locale the window is tested in; the cross compiler and QEMU;
# the build machine's Qt (its tools and their CMake files) and the
# target's; the package's tools; and what the desktop test kit
# (tests/desktop) drives a window with.
tools/install-deps.sh core
want=("g++-$triple" qemu-user cmake make
      qt6-base-dev "qt6-base-dev:$arch"
      dpkg-dev file lintian appstream
      fonts-dejavu-core xvfb openbox xdotool xclip x11-utils x11-xserver-utils imagemagick
      at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0 python3-xlib)
tools/install-deps.sh only "${want[@]}"
installed=$(minutes "$start")

start=$(date +%s)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# The programs must really be the target's code, or the runs below prove nothing.
for program in p_rechner/p_rechner cli/rechner_cli; do
  if [ "$(od -An -tx1 -j18 -N2 "$build/$program" | tr -d ' ')" != "$machine" ]; then
    echo "test-cross-window: $build/$program is not an $arch executable" >&2
    exit 1
  fi
done
built=$(minutes "$start")

start=$(date +%s)
tests/package/cross_package_test.sh "$build" "$arch" "$machine_name" "$emulator"

native=()
if [ -x build/p_rechner/p_rechner ]; then
  native=(build/p_rechner/p_rechner)
else
  echo "test-cross-window: no native build/p_rechner/p_rechner; the $arch window is compared with docs/screenshot.png only"
fi
PYTHONPATH=tests /usr/bin/python3 tests/e2e/emulated_window.py "$emulator" "$build/p_rechner/p_rechner" \
  "$build/pictures" docs/screenshot.png "${native[@]}"
tested=$(minutes "$start")
echo "test-cross-window: $arch: install $installed min, build $built min, package and window $tested min"
