#!/usr/bin/env bash
# Builds the Debian package and its -dbgsym package from a configured build
# tree, checks them with lintian, installs the package into this machine,
# checks what it put where and how its programs were built, starts the
# installed program on a desktop of its own (the desktop test kit), and
# removes the package again.
#   package_test.sh BUILD_DIR
# Needs root. Exits 77 (skipped) when not root or when the package is already
# installed, so that a machine is never left different from how it was found.
set -euo pipefail

build_dir=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
package=taschenrechner
desktop_file=/usr/share/applications/p_rechner.desktop
metainfo=/usr/share/metainfo/p_rechner.metainfo.xml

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
cleanup() {
  if [ "$installed" = 1 ]; then dpkg_locked --purge "$package" || true; fi
  rm -rf "$workdir"
}
trap cleanup EXIT

# dpkg, retried while another installation on this machine holds its lock.
dpkg_locked() {
  local tries=0 rc
  while :; do
    rc=0
    dpkg "$@" >"$workdir/dpkg.log" 2>&1 || rc=$?
    if [ "$rc" -ne 0 ] && grep -q 'lock' "$workdir/dpkg.log" && [ "$tries" -lt 60 ]; then
      tries=$((tries + 1))
      sleep 5
      continue
    fi
    return "$rc"
  done
}

. "$here/packages.sh"

# --- Build the package --------------------------------------------------
build_packages "$build_dir" "$(dpkg --print-architecture)"

# Debian's checks and the AppStream validation (packages.sh).
judge_by_lintian

# What the program needs at run time and dpkg-shlibdeps cannot see: the font
# its form is laid out in is loaded by name. Qt's German texts are only
# recommended: without them the program works, with Qt's few own texts in
# English.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
grep -qxF fonts-dejavu-core <<<"$depended" || fail "Depends lacks fonts-dejavu-core: $depends"
# Every library the programs link, by the name of the package that holds it
# on this machine: the names differ between releases (Debian 13 renamed
# most for 64-bit time_t, libqt6core6 to libqt6core6t64), so they are looked
# up, not listed.
# A library's path as ldd shows it may be one dpkg does not know: before
# the /usr merge is complete dpkg lists some under /lib, others under /usr/lib.
owner_of() {
  local path real candidate
  real=$(realpath "$1") || return 0
  for candidate in "$1" "$real" "${1#/usr}" "/usr$1" "${real#/usr}" "/usr$real"; do
    # Debian 13's libc6 diverts the loader's path: "diversion by libc6 from: …"
    dpkg-query -S "$candidate" 2>/dev/null | grep -v '^diversion ' | sed -n '1s/[:,].*//p' | grep . && return 0
  done
  return 0
}
dpkg-deb -x "$deb" "$workdir/unpacked"
for program in "$workdir"/unpacked/usr/bin/*; do
  resolved=$(ldd "$program")
  for soname in $(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'); do
    # "libc.so.6 => /lib/.../libc.so.6 (...)", the loader "/lib64/ld-linux-x86-64.so.2 (...)"
    path=$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 } $1 ~ "/" so "$" { print $1 }' <<<"$resolved")
    owner=$(owner_of "$path")
    if [ -z "$owner" ]; then
      fail "$(basename "$program") links $soname, which no installed package holds"
    elif ! grep -qxF "$owner" <<<"$depended"; then
      fail "Depends lacks $owner ($soname of $(basename "$program")): $depends"
    fi
  done
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-translations-l10n ] ||
  fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', not qt6-translations-l10n"

# One menu entry only: a second desktop file would show the program twice.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$workdir/contents"
entries=$(grep -c '^/usr/share/applications/.*\.desktop$' "$workdir/contents" || true)
[ "$entries" = 1 ] || fail "expected one desktop file, found $entries"
for path in /usr/bin/p_rechner /usr/bin/rechner_cli "$desktop_file" "$metainfo" \
  /usr/share/icons/hicolor/scalable/apps/p_rechner.svg \
  /usr/share/icons/hicolor/48x48/apps/p_rechner.png \
  /usr/share/man/man1/rechner_cli.1.gz /usr/share/man/man1/p_rechner.1.gz \
  /usr/share/man/de/man1/rechner_cli.1.gz /usr/share/man/de/man1/p_rechner.1.gz \
  /usr/share/doc/$package/copyright /usr/share/doc/$package/changelog.gz; do
  grep -qx "$path" "$workdir/contents" || fail "package lacks $path"
done

# --- Install ------------------------------------------------------------
# dpkg, not apt: it installs nothing else, so removing the package restores
# the machine. A dependency that is missing here fails the installation.
installed=1
dpkg_locked -i "$deb" || { cat "$workdir/dpkg.log" >&2; echo "FAIL: dpkg -i" >&2; exit 1; }

desktop-file-validate "$desktop_file" || fail "desktop-file-validate $desktop_file"

# Found in an English and in a German session: English texts with German
# translations, and the words a user searches for in either language.
for key in Name GenericName 'GenericName\[de\]' Comment 'Comment\[de\]' Keywords 'Keywords\[de\]'; do
  grep -q "^$key=." "$desktop_file" || fail "$desktop_file lacks $key"
done
grep -q '^Keywords=.*\bcalculator;' "$desktop_file" || fail "Keywords lack 'calculator'"
grep -q '^Keywords\[de\]=.*\bRechner;' "$desktop_file" || fail "Keywords[de] lack 'Rechner'"
for pattern in '<project_license>GPL-3.0-or-later</project_license>' '<summary>' '<summary xml:lang="de">' \
  '<name>Taschenrechner developers</name>' "<release version=\"$version\""; do
  grep -qF "$pattern" "$metainfo" || fail "$metainfo lacks $pattern"
done
! grep -q 'example\.' "$metainfo" "$desktop_file" || fail "placeholder address in $metainfo or $desktop_file"

# The entry's icon resolves in the hicolor theme, at every size listed there.
icon=$(sed -n 's/^Icon=//p' "$desktop_file")
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  file="/usr/share/icons/hicolor/$size/apps/$icon.png"
  [ -f "$file" ] || { fail "no icon $file"; continue; }
  file "$file" | grep -q "PNG image data, ${size/x/ x }," || fail "$file is not a $size PNG"
done

# Debian's dpkg can be told to leave manual pages out (container images do);
# the package carrying them was checked above, so only then is this skipped.
# English in man1, German in de/man1: man picks them by the locale.
if ! grep -hqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  for page in rechner_cli p_rechner; do
    for lang in C.UTF-8:man1 de_DE.UTF-8:de/man1; do
      locale=${lang%%:*}
      expected=/usr/share/man/${lang#*:}/$page.1.gz
      [ "$(LC_ALL=$locale man -w "$page" 2>/dev/null)" = "$expected" ] || fail "LC_ALL=$locale man -w $page"
      warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings "$page" 2>&1 >/dev/null) || fail "man $page ($locale)"
      [ -z "$warnings" ] || fail "man $page ($locale) warns: $warnings"
      lint=$(mandoc -T lint "$expected" 2>&1) || fail "mandoc -T lint $expected: $lint"
      lint=$(zcat "$expected" | groff -K utf8 -ww -z -man -Tutf8 2>&1) || true
      [ -z "$lint" ] || fail "groff -ww $expected: $lint"
    done
    # German words are not broken by English hyphenation rules, not even
    # after a synopsis: a line of the German page ends in a hyphen only
    # where the word has one, as the unbroken page shows.
    narrow=$(LC_ALL=de_DE.UTF-8 MANWIDTH=50 man "$page" 2>/dev/null)
    wide=$(LC_ALL=de_DE.UTF-8 MANWIDTH=250 man "$page" 2>/dev/null)
    broken=$(awk 'last != "" { print last $1 } { last = "" } /[^ ](-|‐)$/ { last = $NF }' <<<"$narrow")
    while read -r word; do
      [ -z "$word" ] || grep -qF -- "$word" <<<"$wide" || fail "man $page (German) hyphenates $word"
    done <<<"$broken"
  done
else
  echo "note: dpkg excludes manual pages on this machine; checked in the package only"
fi

missing=$(ldd /usr/bin/p_rechner /usr/bin/rechner_cli | grep 'not found' || true)
[ -z "$missing" ] || fail "unresolved libraries: $missing"

# Hardened as Debian builds: position-independent, relocations read-only
# after start-up (RELRO with BIND_NOW), stack canaries, and glibc's checked
# string and stdio functions. The programs make no libc call whose buffer
# size is unknown at compile time, so no __*_chk call is left to see in
# them; their debugging symbols show that glibc's checking headers were
# compiled in.
dpkg-deb -x "$dbgsym" "$workdir/dbgsym"
for program in /usr/bin/p_rechner /usr/bin/rechner_cli; do
  # Captured first: grep -q in a pipe would end readelf early, and pipefail
  # would count that as a failure.
  header=$(readelf -hW "$program")
  dynamic=$(readelf -dW "$program")
  segments=$(readelf -lW "$program")
  sections=$(readelf -SW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q 'Type: *DYN' <<<"$header" || fail "$program is not position-independent"
  grep -qE '\(FLAGS_1\).*\bPIE\b' <<<"$dynamic" || fail "$program is not a PIE"
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO"
  grep -qE '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b' <<<"$dynamic" || fail "$program is not bound at start-up"
  grep -q ' __stack_chk_fail@' <<<"$symbols" || fail "$program has no stack protector"
  # Stripped, with its symbols in the -dbgsym package under its build ID.
  ! grep -qE ' \.(symtab|debug_info|comment) ' <<<"$sections" || fail "$program is not stripped"
  check_debug_symbols "$program" "$program"
done

# --help and --version answer without a display.
[ "$(env -i PATH=/usr/bin:/bin p_rechner --version | head -n 1)" = "p_rechner (Taschenrechner) $version" ] ||
  fail "p_rechner --version does not print version $version"
env -i PATH=/usr/bin:/bin p_rechner --help | grep -q '^Aufruf: p_rechner' || fail "p_rechner --help"

# The installed companion answers as the README shows.
answer=$(printf '12,5\t*\t4\n' | /usr/bin/rechner_cli --separator , --batch)
[ "$answer" = "$(printf 'ok\t50')" ] || fail "rechner_cli --batch answered '$answer'"

# --- Start the installed window ------------------------------------------
# On a desktop of its own, in a bare environment: nothing from the build
# tree or the caller's session. Taskbars match the running window to its
# menu entry by WM_CLASS.
installed_window() {
  local program_pid window wm_class startup_class status=0
  env -i DISPLAY="$DISPLAY" PATH=/usr/bin:/bin HOME="$workdir" LANG=de_DE.UTF-8 \
    QT_QPA_PLATFORM=xcb p_rechner >"$workdir/p_rechner.log" 2>&1 &
  program_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Taschenrechner$' | head -n 1 || true)
  if [ -z "$window" ]; then
    cat "$workdir/p_rechner.log" >&2
    echo "FAIL: the installed p_rechner showed no window 'Taschenrechner' within 30 s" >&2
    status=1
  else
    echo "window $window is up"
    wm_class=$(xprop -id "$window" WM_CLASS)
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
    grep -q ", \"$startup_class\"\$" <<<"$wm_class" ||
      { echo "FAIL: StartupWMClass=$startup_class does not match the window's $wm_class" >&2; status=1; }
  fi
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  return "$status"
}
export -f installed_window
export workdir desktop_file
"$here/../e2e/x_session.sh" bash -c installed_window || failures=$((failures + 1))

# --- Remove ---------------------------------------------------------------
dpkg_locked --purge "$package" || { cat "$workdir/dpkg.log" >&2; fail "dpkg --purge"; }
installed=0
for path in /usr/bin/p_rechner /usr/bin/rechner_cli "$desktop_file" "$metainfo"; do
  [ ! -e "$path" ] || fail "$path is left after removal"
done
status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
case "$status" in
  "" | *not-installed) ;;
  *) fail "$package is still known to dpkg: $status" ;;
esac

verdict "package built, installed, checked, started and removed"
