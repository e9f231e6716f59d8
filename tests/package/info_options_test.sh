#!/usr/bin/env bash
# p_rechner --help and --version answer on standard output with exit code 0
# and open no window: they run here without a display, where starting Qt
# would fail. A failed write is exit code 1.
#   info_options_test.sh P_RECHNER VERSION
set -uo pipefail
program=$1
version=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
run() { env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "$program" "$@"; }

for option in --help -h; do
  out=$(run "$option" 2>&1)
  rc=$?
  [ "$rc" = 0 ] || fail "$option exited $rc: $out"
  head -n 1 <<<"$out" | grep -qx 'Aufruf: p_rechner \[QT-OPTION...\]' || fail "$option printed: $out"
done

out=$(run --version 2>/dev/null)
rc=$?
[ "$rc" = 0 ] || fail "--version exited $rc"
[ "$(head -n 1 <<<"$out")" = "p_rechner (Taschenrechner) $version" ] || fail "--version printed: $out"

# Qt's own options may stand before it; after "--" it is an argument like any other.
out=$(run -platform offscreen --version 2>/dev/null)
[ "$(head -n 1 <<<"$out")" = "p_rechner (Taschenrechner) $version" ] || fail "-platform offscreen --version printed: $out"
out=$(run -- --version 2>&1)
rc=$?
[ "$rc" != 0 ] || fail "'-- --version' answered as --version: $out"

run --version >/dev/full 2>/dev/null
rc=$?
[ "$rc" = 1 ] || fail "--version to a full disk exited $rc, not 1"

# A closed standard output is a failed write too, never a silent success;
# closed input or error leave the answer as it is.
for option in --version --help; do
  err=$(run "$option" 2>&1 >&-)
  rc=$?
  [ "$rc" = 1 ] || fail "$option with standard output closed exited $rc, not 1"
  [ "$err" = "p_rechner: Schreibfehler auf der Standardausgabe" ] || fail "$option with standard output closed said: $err"
done
out=$(run --version <&- 2>&-)
rc=$?
[ "$rc" = 0 ] && [ "$(head -n 1 <<<"$out")" = "p_rechner (Taschenrechner) $version" ] ||
  fail "--version with standard input and error closed exited $rc, printed: $out"

[ "$failures" = 0 ] || exit 1
echo "p_rechner --help and --version answered"
