#!/usr/bin/env bash
# Builds the Debian package from a configured build tree, installs it into
# this machine, checks what it put where, starts the installed program in a
# virtual X server, and removes the package again.
#   package_test.sh BUILD_DIR
# Needs root. Exits 77 (skipped) when not root or when the package is already
# installed, so that a machine is never left different from how it was found.
set -euo pipefail

build_dir=$(realpath "$1")
package=taschenrechner
desktop_file=/usr/share/applications/p_rechner.desktop
metainfo=/usr/share/metainfo/org.example.taschenrechner.metainfo.xml

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
  echo "SKIP: $package is installed already; this test would replace it"
  exit 77
fi

workdir=$(mktemp -d)
installed=0
xvfb_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ "$installed" = 1 ]; then dpkg --purge "$package" >/dev/null || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- Build the package --------------------------------------------------
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$workdir/cpack" >"$workdir/cpack.log" 2>&1 ||
  { cat "$workdir/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
deb=$(find "$workdir/cpack" -maxdepth 1 -name "${package}_*.deb")
[ -f "$deb" ] || { echo "FAIL: cpack made no ${package}_*.deb" >&2; exit 1; }
echo "built $(basename "$deb")"

# What the program needs at run time and dpkg-shlibdeps cannot see: the font
# of its form and Qt's German texts are loaded by name.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 fonts-dejavu-core qt6-translations-l10n; do
  grep -qxF "$needed" <<<"$depended" || fail "Depends lacks $needed: $depends"
done

# One menu entry only: a second desktop file would show the program twice.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$workdir/contents"
entries=$(grep -c '^/usr/share/applications/.*\.desktop$' "$workdir/contents" || true)
[ "$entries" = 1 ] || fail "expected one desktop file, found $entries"
for path in /usr/bin/p_rechner /usr/bin/rechner_cli "$desktop_file" "$metainfo" \
  /usr/share/icons/hicolor/scalable/apps/p_rechner.svg \
  /usr/share/icons/hicolor/48x48/apps/p_rechner.png \
  /usr/share/man/man1/rechner_cli.1.gz /usr/share/man/man1/p_rechner.1.gz; do
  grep -qx "$path" "$workdir/contents" || fail "package lacks $path"
done

# --- Install ------------------------------------------------------------
# dpkg, not apt: it installs nothing else, so removing the package restores
# the machine. A dependency that is missing here fails the installation.
installed=1
dpkg -i "$deb" >"$workdir/dpkg.log" 2>&1 || { cat "$workdir/dpkg.log" >&2; echo "FAIL: dpkg -i" >&2; exit 1; }

desktop-file-validate "$desktop_file" || fail "desktop-file-validate $desktop_file"
appstreamcli validate --no-net "$metainfo" >"$workdir/appstream.log" 2>&1 ||
  { cat "$workdir/appstream.log" >&2; fail "appstreamcli validate $metainfo"; }

# The entry's icon resolves in the hicolor theme, at every size listed there.
icon=$(sed -n 's/^Icon=//p' "$desktop_file")
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  file="/usr/share/icons/hicolor/$size/apps/$icon.png"
  [ -f "$file" ] || { fail "no icon $file"; continue; }
  file "$file" | grep -q "PNG image data, ${size/x/ x }," || fail "$file is not a $size PNG"
done

# Debian's dpkg can be told to leave manual pages out (container images do);
# the package carrying them was checked above, so only then is this skipped.
if ! grep -hqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  for page in rechner_cli p_rechner; do
    [ "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page"
    warnings=$(MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) || fail "man $page"
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
  done
else
  echo "note: dpkg excludes manual pages on this machine; checked in the package only"
fi

missing=$(ldd /usr/bin/p_rechner /usr/bin/rechner_cli | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"

# The installed companion answers as the README shows.
answer=$(printf '12,5\t*\t4\n' | /usr/bin/rechner_cli --separator , --batch)
[ "$answer" = "$(printf 'ok\t50')" ] || fail "rechner_cli --batch answered '$answer'"

# --- Start the installed window ------------------------------------------
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$displayfd" display_number || { cat "$workdir/xvfb.log" >&2; echo "FAIL: Xvfb" >&2; exit 1; }
exec {displayfd}>&-

# A bare environment: nothing from the build tree or the caller's session.
env -i DISPLAY=":$display_number" PATH=/usr/bin:/bin HOME="$workdir" LANG=de_DE.UTF-8 \
  QT_QPA_PLATFORM=xcb p_rechner >"$workdir/p_rechner.log" 2>&1 &
program_pid=$!

window=$(DISPLAY=":$display_number" timeout 30 xdotool search --sync --onlyvisible --name '^Taschenrechner$' | head -n 1 || true)
if [ -z "$window" ]; then
  cat "$workdir/p_rechner.log" >&2
  fail "the installed p_rechner showed no window 'Taschenrechner' within 30 s"
else
  echo "window $window is up"
  # Taskbars match the running window to its menu entry by WM_CLASS.
  wm_class=$(DISPLAY=":$display_number" xprop -id "$window" WM_CLASS)
  startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
  grep -q ", \"$startup_class\"\$" <<<"$wm_class" ||
    fail "StartupWMClass=$startup_class does not match the window's $wm_class"
fi
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
program_pid=

# --- Remove ---------------------------------------------------------------
dpkg --purge "$package" >"$workdir/dpkg-purge.log" 2>&1 || { cat "$workdir/dpkg-purge.log" >&2; fail "dpkg --purge"; }
installed=0
for path in /usr/bin/p_rechner /usr/bin/rechner_cli "$desktop_file" "$metainfo"; do
  [ ! -e "$path" ] || fail "$path is left after removal"
done
status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
case "$status" in
  "" | *not-installed) ;;
  *) fail "$package is still known to dpkg: $status" ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package built, installed, checked, started and removed"
