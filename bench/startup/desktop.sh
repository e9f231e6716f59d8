#!/usr/bin/env bash
# Runs a command the way a Debian 12 GNOME desktop starts programs, inside an
# X session that is already up (DISPLAY set):
#   - a session bus of its own, on which the accessibility bus starts on
#     demand (at-spi2-core), with QT_ACCESSIBILITY=1 as at-spi2-core's
#     /etc/environment.d/90qt-a11y.conf sets it for every session;
#   - the desktop named GNOME, so that Qt loads its GTK platform theme
#     (qt6-gtk-platformtheme, which Debian's GNOME installs);
#   - a large font set: Debian's Noto fonts (fonts-noto-core), unpacked
#     privately next to the system's fonts and cached before the command
#     runs, so that fontconfig has hundreds of fonts to walk while nothing
#     else on the machine sees them.
# Everything it starts ends with it.
#   desktop.sh COMMAND [ARGS...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
"$repo/tools/install-deps.sh" only dbus-daemon at-spi2-core qt6-gtk-platformtheme

# The fonts are unpacked once and kept between runs.
fonts=${RECHNER_DESKTOP_FONTS:-/var/tmp/rechner-desktop-fonts}
if [ ! -d "$fonts/usr/share/fonts" ]; then
  download=$(mktemp -d)
  (cd "$download" && apt-get download -qq fonts-noto-core >/dev/null)
  mkdir -p "$fonts"
  dpkg-deb -x "$download"/fonts-noto-core_*.deb "$fonts"
  rm -rf "$download"
fi
mkdir -p "$fonts/cache"
cat >"$fonts/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$fonts/usr/share/fonts</dir>
  <cachedir>$fonts/cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$fonts/fonts.conf
fc-cache "$fonts/usr/share/fonts" >/dev/null 2>&1 || true

export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
export QT_ACCESSIBILITY=1
# The accessibility bus asks the settings store whether it is wanted; a store
# in memory keeps the machine's own settings out of the figures.
export GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS QT_QPA_PLATFORMTHEME
exec dbus-run-session -- "$@"
