#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing need and the
# machine lacks. Installs nothing when everything is present. Run as root, or
# as a normal user: then it asks sudo, and only when there is something to
# install.
#   tools/install-deps.sh program  compiler, CMake, Qt 6 and the window's font:
#                                  the program alone (./start.sh)
#   tools/install-deps.sh core   compiler, CMake, GoogleTest, Google Benchmark, locales
#   tools/install-deps.sh gui    core plus Qt 6, fonts, Xvfb and the desktop test tools
#   tools/install-deps.sh bench  core plus hyperfine and GNU time (bench/cli/run.sh)
#   tools/install-deps.sh only PACKAGE...   just these packages
set -euo pipefail

# The window and the companion: Qt 6 Widgets (whose CMake files find OpenGL
# through the libgl-dev it depends on) with Qt's German texts, and the font
# the window is laid out in.
program=(g++ cmake make qt6-base-dev qt6-translations-l10n fonts-dejavu-core)
core=(g++ cmake make libgtest-dev libbenchmark-dev locales)
# Qt 6 Widgets and Test with Qt's German texts; the window's font; for the
# end-to-end tests a virtual X server, a window manager, xdotool, the
# clipboard, xprop/xwininfo, xrdb and python-xlib; ImageMagick for screenshots;
# for the Debian package and its test: dpkg-shlibdeps, file, the desktop-file
# and AppStream validators, man, lintian and the manual-page linters mandoc
# and groff; for the screen-reader test the accessibility bus, a private
# session bus and Python's AT-SPI bindings; for the Wayland test a headless
# weston with XWayland and Qt's Wayland plugin.
gui=(qt6-base-dev qt6-translations-l10n libgl-dev fonts-dejavu-core
     xvfb openbox xdotool xclip x11-utils x11-xserver-utils imagemagick
     dpkg-dev file desktop-file-utils appstream man-db lintian mandoc groff
     at-spi2-core dbus-daemon python3-gi gir1.2-atspi-2.0 python3-xlib
     weston xwayland qt6-wayland)

# The screen reader Orca, which the screen-reader test runs and listens to.
gui+=(orca)
# setxkbmap, for the keyboard-layout test.
gui+=(x11-xkb-utils)
# The themes the theme tests run under: GNOME's through Qt's GTK platform
# theme, Adwaita's Qt styles (dark and high contrast), qt6ct's colour
# schemes. Installed where the Debian release has them; the tests skip a
# theme whose package it lacks.
themes=(qt6-gtk-platformtheme adwaita-qt6 qt6ct)

profile=${1:-core}
case $profile in
  program) want=("${program[@]}") ;;
  core) want=("${core[@]}") ;;
  gui) want=("${core[@]}" "${gui[@]}") ;;
  bench) want=("${core[@]}" hyperfine time) ;;
  only) shift; want=("$@") ;;
  *) echo "usage: $0 program|core|gui|bench|only PACKAGE..." >&2; exit 2 ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${want[@]}"; do installed "$p" || missing+=("$p"); done
wanted_themes=()
if [ "$profile" = gui ]; then
  for p in "${themes[@]}"; do installed "$p" || wanted_themes+=("$p"); done
fi
# The tests read numbers in a German and a C locale; the program alone does not.
need_locale=false
case $profile in
  core|gui|bench) locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' || need_locale=true ;;
esac

# A normal user: sudo for the installation alone, and only when there is one.
# A theme this Debian release lacks is no reason to ask.
if [ "$(id -u)" != 0 ]; then
  todo=("${missing[@]}")
  for p in "${wanted_themes[@]}"; do apt-cache show "$p" >/dev/null 2>&1 && todo+=("$p"); done
  $need_locale && todo+=(de_DE.UTF-8)
  [ ${#todo[@]} -gt 0 ] || exit 0
  if ! command -v sudo >/dev/null; then
    echo "Missing: ${todo[*]}. Run as root: $0 $*" >&2
    exit 1
  fi
  echo "Missing: ${todo[*]}. Installing them with sudo."
  exec sudo "$0" "$@"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ${#wanted_themes[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  available=()
  for p in "${wanted_themes[@]}"; do
    if apt-cache show "$p" >/dev/null 2>&1; then available+=("$p"); else echo "Not in this Debian release: $p"; fi
  done
  if [ ${#available[@]} -gt 0 ]; then
    echo "Installing: ${available[*]}"
    apt-get install -y -qq --no-install-recommends "${available[@]}" >/dev/null
  fi
fi

if $need_locale; then
  sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
