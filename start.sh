#!/usr/bin/env bash
# Builds the calculator and starts it. The first run on a fresh Debian 12 or
# 13 installs the few packages the program needs (tools/install-deps.sh
# program): run as a normal user, it asks sudo for that alone. The window
# never runs as root: through sudo, the build and the window are the calling
# user's; as root alone, it builds and says how to start the window.
set -euo pipefail
cd "$(dirname "$0")"

if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  tools/install-deps.sh program
  # sudo drops the session's runtime directory, where the session bus is
  # that screen readers reach the window through.
  uid=$(id -u "$SUDO_USER")
  [ ! -d "/run/user/$uid" ] || export XDG_RUNTIME_DIR=/run/user/$uid
  exec runuser -u "$SUDO_USER" -- "$PWD/start.sh" "$@"
fi

tools/install-deps.sh program
# The program alone (the program preset, in build-program/): no test or
# benchmark library needed.
cmake --preset program >/dev/null
cmake --build --preset program -j"$(nproc)"

if [ "$(id -u)" = 0 ]; then
  echo "Built. The window does not run as root: as a normal user, start $PWD/build-program/p_rechner/p_rechner"
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to open the window on. The calculator is build-program/p_rechner/p_rechner;" >&2
  echo "its arithmetic also runs without a window, in any locale:" >&2
  echo "  build-program/cli/rechner_cli --separator , 12,5 '*' 4" >&2
  exit 1
fi
exec build-program/p_rechner/p_rechner
