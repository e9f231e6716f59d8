#!/usr/bin/env bash
# A locale whose decimal point cannot serve, because it is a letter or a
# digit that makes numbers ambiguous, an operator sign that makes a result
# read as a calculation (0*25, 0/25), or because it is more than one byte,
# gives the full stop in both programs, with one warning line on standard
# error. The locales are built for the test with localedef into a directory
# of its own (LOCPATH).
#   locale_separator.sh P_RECHNER RECHNER_CLI
set -uo pipefail
p_rechner=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# German in everything but the decimal point.
german_with_point() {  # name symbol
  sed "s/^decimal_point .*/decimal_point \"$2\"/" /usr/share/i18n/locales/de_DE >"$dir/$1.src"
  localedef -c -i "$dir/$1.src" -f UTF-8 "$dir/$1.UTF-8" >/dev/null 2>&1
}
german_with_point de_E '<U0045>' &
german_with_point de_0 '<U0030>' &
german_with_point de_star '<U002A>' &
german_with_point de_slash '<U002F>' &
# Pashto (Afghanistan): U+066B, the Arabic decimal separator, two bytes in UTF-8.
localedef -c -i ps_AF -f UTF-8 "$dir/ps_AF.UTF-8" >/dev/null 2>&1 &
wait
for name in de_E de_0 de_star de_slash ps_AF; do
  [ -d "$dir/$name.UTF-8" ] || { echo "FAIL: localedef made no $name"; exit 1; }
done

warning() {  # program shown-item
  echo "$1: Das Dezimaltrennzeichen '$2' der Spracheinstellung taugt nicht (nur ein ASCII-Zeichen," \
    "keine Ziffer, keines von + - * /, kein E oder e, kein Leer- oder Steuerzeichen); es gilt der Punkt."
}
in_locale() {  # locale command...
  local locale=$1
  shift
  env -i PATH=/usr/bin:/bin LOCPATH="$dir" LC_ALL="$locale" "$@"
}
err=$dir/err

# name locale shown-item: what the locale meant, and what each program does with it.
while read -r locale item; do
  # 1E3 is a thousand only while E is no separator; a quarter is 0025 with 0.
  for question in "1E3 + 0=1000" "1 / 4=0.25"; do
    out=$(in_locale "$locale" "$cli" ${question%=*} 2>"$err")
    [ "$out" = "${question#*=}" ] || fail "$locale: rechner_cli ${question%=*} gave '$out'"
    [ "$(cat "$err")" = "$(warning rechner_cli "$item")" ] || fail "$locale: rechner_cli said: $(cat "$err")"
  done
  out=$(printf '1\t/\t4\n' | in_locale "$locale" "$cli" --batch 2>"$err")
  [ "$out" = "$(printf 'ok\t0.25')" ] && [ "$(cat "$err")" = "$(warning rechner_cli "$item")" ] ||
    fail "$locale: batch answered '$out', said: $(cat "$err")"
  # A separator given outright leaves the locale's unread and unmentioned.
  out=$(in_locale "$locale" "$cli" --separator , 1 / 4 2>"$err")
  [ "$out" = "0,25" ] && [ ! -s "$err" ] || fail "$locale: with --separator gave '$out', said: $(cat "$err")"
  # The window's program warns the same way before anything else; without a
  # display it then ends.
  in_locale "$locale" "$p_rechner" >/dev/null 2>"$err"
  grep -qxF "$(warning p_rechner "$item")" "$err" || fail "$locale: p_rechner said: $(cat "$err")"
done <<'ROWS'
de_E.UTF-8 E
de_0.UTF-8 0
de_star.UTF-8 *
de_slash.UTF-8 /
ps_AF.UTF-8 \xD9\xAB
ROWS

[ "$failures" = 0 ] || exit 1
echo "refused locale separators: passed"
