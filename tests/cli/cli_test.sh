#!/usr/bin/env bash
# The companion's exit codes and streams, run as a user runs it.
set -u
cli=("$@")  # the program, behind an emulator when cross-built
fail=0
check() {  # name expected-exit expected-stdout expected-stderr -- args...
  local name=$1 code=$2 out=$3 err=$4; shift 5
  local got_out got_err got_code
  got_out=$("${cli[@]}" "$@" 2>/tmp/cli_err.$$); got_code=$?
  got_err=$(cat /tmp/cli_err.$$)
  if [ "$got_code" != "$code" ] || [ "$got_out" != "$out" ] || [ "$got_err" != "$err" ]; then
    echo "FAIL $name: exit $got_code, stdout '$got_out', stderr '$got_err'"
    fail=1
  fi
}
check result 0 "50" "" -- --separator , 12,5 '*' 4
check point_separator 0 "0.3" "" -- --separator . 0.1 + 0.2
# The error box's rule: a message ending in a letter gets a full stop.
check conversion_failure 1 "" "'abc' ist kein gültiger Gleitkommawert." -- --separator , abc + 1
check overflow 1 "" "Gleitkommaüberlauf." -- --separator , 1E308 '*' 10
check zero_guard 1 "" "Unerlaubte Division durch Null!" -- --separator , 7 / 0
check bad_operator 2 "" "$("${cli[@]}" 2>&1)" -- 1 x 2
check bad_separator 2 "" "$("${cli[@]}" 2>&1)" -- --separator ,, 1 + 2
check no_arguments 2 "" "$("${cli[@]}" 2>&1)" --
# The user's locale decides without --separator.
out=$(LC_ALL=de_DE.UTF-8 "${cli[@]}" 1 / 4); [ "$out" = "0,25" ] || { echo "FAIL german_locale: '$out'"; fail=1; }
out=$(LC_ALL=C "${cli[@]}" 1 / 4); [ "$out" = "0.25" ] || { echo "FAIL c_locale: '$out'"; fail=1; }
# Batch answers each line at once and goes on after a malformed one.
out=$(printf '1\t+\t1\nkaputt\n2\t*\t3\n' | "${cli[@]}" --separator , --batch)
[ "$out" = "$(printf 'ok\t2\ninvalid\texpected three fields separated by tabs\nok\t6')" ] || { echo "FAIL batch: '$out'"; fail=1; }
rm -f /tmp/cli_err.$$
[ $fail = 0 ] && echo "all companion checks passed"
exit $fail
