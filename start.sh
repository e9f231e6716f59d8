#!/usr/bin/env bash
# Builds the calculator and starts it. Run as root on a fresh Debian 12 or 13 the
# first time, so that the missing packages can be installed.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh gui
# The program alone (the program preset, in build-program/): no test or
# benchmark library needed.
cmake --preset program >/dev/null
cmake --build --preset program -j"$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on. The calculator is build-program/p_rechner/p_rechner;" >&2
  echo "its arithmetic also runs without a window, in any locale:" >&2
  echo "  build-program/cli/rechner_cli --separator , 12,5 '*' 4" >&2
  exit 1
fi
exec build-program/p_rechner/p_rechner
