#!/usr/bin/env bash
# The companion's exit codes and streams, run as a user and a script run it.
# RECHNER_VERSION names the version the program must print; RECHNER_SANITIZED
# is set when it is built with the sanitizers.
set -u
cli=("$@")  # the program, behind an emulator when cross-built
fail=0
err=$(mktemp)
trap 'rm -f "$err"' EXIT
check() {  # name expected-exit expected-stdout expected-stderr -- args...
  local name=$1 code=$2 out=$3 want_err=$4; shift 5
  local got_out got_err got_code
  got_out=$("${cli[@]}" "$@" 2>"$err"); got_code=$?
  got_err=$(cat "$err")
  if [ "$got_code" != "$code" ] || [ "$got_out" != "$out" ] || [ "$got_err" != "$want_err" ]; then
    echo "FAIL $name: exit $got_code, stdout '$got_out', stderr '$got_err'"
    fail=1
  fi
}
expect() {  # name condition-result: 0 passes
  [ "$2" = 0 ] || { echo "FAIL $1"; fail=1; }
}
usage=$("${cli[@]}" --help)

check result 0 "50" "" -- --separator , 12,5 '*' 4
check point_separator 0 "0.3" "" -- --separator . 0.1 + 0.2
check negative_operands_are_no_options 0 "-7" "" -- --separator , -5 + -2
# The error box's rule: a message ending in a letter gets a full stop.
check conversion_failure 1 "" "'abc' ist kein gültiger Gleitkommawert." -- --separator , abc + 1
check overflow 1 "" "Gleitkommaüberlauf." -- --separator , 1E308 '*' 10
check zero_guard 1 "" "Unerlaubte Division durch Null!" -- --separator , 7 / 0
# An operand's terminal commands and malformed UTF-8 reach the terminal as
# escapes, never as the bytes themselves.
check failure_escapes_terminal_commands 1 "" "'\\x1B]0;owned\\x07\\x1B[2J' ist kein gültiger Gleitkommawert." \
  -- --separator , $'\e]0;owned\a\e[2J' + 1
check failure_escapes_malformed_utf8 1 "" "'\\xFF\\xC2\\x9B' ist kein gültiger Gleitkommawert." \
  -- --separator , $'\xff\xc2\x9b' + 1
# So do the bidirectional formatting characters, which would make the
# terminal show the message reordered.
check failure_escapes_bidi_override 1 "" "'\\xE2\\x80\\xAE12' ist kein gültiger Gleitkommawert." \
  -- --separator , $'\u202e12' + 1
check failure_escapes_bidi_isolates 1 "" "'1\\xE2\\x81\\xA6\\xE2\\x81\\xA7' ist kein gültiger Gleitkommawert." \
  -- --separator , $'1\u2066\u2067' + 1

# Options anywhere, in both GNU forms, -- ends them.
check separator_after_operands 0 "2,5" "" -- 1,5 + 1 --separator ,
check separator_with_equals 0 "2,5" "" -- --separator=, 1,5 + 1
check abbreviated_option 0 "2,5" "" -- --sep , 1,5 + 1
check double_dash_ends_options 1 "" "'--batch' ist kein gültiger Gleitkommawert." -- --separator , -- --batch + 1
out=$(printf '1,5\t+\t1\n' | "${cli[@]}" --batch --separator ,); expect batch_before_separator $([ "$out" = "$(printf 'ok\t2,5')" ]; echo $?)

# Help and version on standard output, exit 0; wrong usage exit 2 with the usage on standard error.
check help 0 "$usage" "" -- --help
check help_short 0 "$usage" "" -- -h
[[ $usage == Aufruf:* ]]; expect help_is_the_usage $?
check version 0 "rechner_cli (Taschenrechner) ${RECHNER_VERSION:-?}" "" -- --version
check bad_operator 2 "" "rechner_cli: unbekannter Operator 'x'
$usage" -- 1 x 2
check unknown_option 2 "" "rechner_cli: unbekannte Option '--bach'
$usage" -- --bach
check no_arguments 2 "" "rechner_cli: drei Argumente erwartet: ZAHL OPERATOR ZAHL, getrennt durch Leerzeichen
$usage" --
check batch_with_operands 2 "" "rechner_cli: --batch nimmt keine Operanden
$usage" -- --batch 1 + 2
check separator_of_two 2 "" "rechner_cli: --separator braucht genau ein Zeichen, nicht ',,'
$usage" -- --separator ,, 1 + 2
check separator_missing 2 "" "rechner_cli: die Option --separator braucht ein Zeichen
$usage" -- 1 + 2 --separator

# The command line as a user's shell hands it over, an unquoted * expanded
# in a directory holding the files named: the exit code and the first line
# on standard error. A * stands for the directory's names only where all of
# them stand in its place; fewer or other arguments are wrong input, told as
# such.
three="rechner_cli: drei Argumente erwartet: ZAHL OPERATOR ZAHL, getrennt durch Leerzeichen"
star="rechner_cli: die Shell hat das * durch die Dateinamen des Verzeichnisses ersetzt; den Operator in Anführungszeichen schreiben: '*'"
while IFS='|' read -r files words code first; do
  dir=$(mktemp -d)
  for file in $files; do : >"$dir/$file"; done
  # The words are read as the user's shell reads a command line, in the
  # directory: quotes removed, an unquoted * expanded.
  (cd "$dir" && eval "\"\${cli[@]}\" $words" >/dev/null 2>"$err"); got_code=$?
  got_first=$(head -n 1 "$err")
  first=${first//@three/$three}
  first=${first//@star/$star}
  if [ "$got_code" != "$code" ] || [ "$got_first" != "$first" ]; then
    echo "FAIL shell: rechner_cli $words among '$files': exit $got_code, first line '$got_first'"
    fail=1
  fi
  rm -rf "$dir"
done <<'ROWS'
|1+2|2|@three
|1 +|2|@three
||2|@three
|1 + 2 3|2|@three
|1 x 2|2|rechner_cli: unbekannter Operator 'x'
|3 * 4|0|
b.txt|3 * 4|2|@star
b.txt c.txt|3 * 4|2|@star
.hidden b.txt|3 * 4|2|@star
b.txt c.txt|--separator , 3 * 4|2|@star
b.txt c.txt|3 '*' 4|0|
b.txt c.txt|3 \* 4|0|
b.txt|3 x 4|2|rechner_cli: unbekannter Operator 'x'
b.txt c.txt|3 b.txt 4|2|rechner_cli: unbekannter Operator 'b.txt'
b.txt c.txt|3 b.txt c.txt|2|rechner_cli: unbekannter Operator 'b.txt'
b.txt c.txt|1 + 2 3|2|@three
ROWS

# Separators that would make a number ambiguous or unreadable, or a result
# read as a calculation, are refused.
for sep in 5 0 + - '*' / E e ' ' $'\t' $'\x01' $'\x7f' $'\xc3'; do
  "${cli[@]}" --separator "$sep" 1 + 1 >/dev/null 2>&1
  code=$?
  [ $code = 2 ] || { echo "FAIL separator $(printf %q "$sep") accepted (exit $code)"; fail=1; }
done
check separator_apostrophe 0 "2'5" "" -- "--separator='" "1'5" + 1

# The user's locale decides without --separator.
out=$(LC_ALL=de_DE.UTF-8 "${cli[@]}" 1 / 4); expect german_locale $([ "$out" = "0,25" ]; echo $?)
out=$(LC_ALL=C "${cli[@]}" 1 / 4); expect c_locale $([ "$out" = "0.25" ]; echo $?)

# Batch answers each line and goes on after a malformed one; CRLF line ends
# are line ends; a line without a tab may separate its fields by blanks.
out=$(printf '1\t+\t1\r\nkaputt\n2\t*\t3\r\n12,5 * 4\n' | "${cli[@]}" --separator , --batch)
expect batch $([ "$out" = "$(printf 'ok\t2\ninvalid\tdrei Felder erwartet: ZAHL OPERATOR ZAHL, getrennt durch TAB oder Leerzeichen\nok\t6\nok\t50')" ]; echo $?)

# Every answer is one line for Python's splitlines, which also breaks at
# form feed, the separators 0x1C-0x1E, U+0085, U+2028 and U+2029.
lines=$(printf '\\x0C\t+\t1\n\\x1E\\x00\t+\t1\n\\xE2\\x80\\xA8\\x1B[2J\t+\t1\n\\xC2\\x85\\x7F\t+\t1\n' |
  "${cli[@]}" --separator , --batch |
  python3 -c 'import sys; print(len(sys.stdin.buffer.read().decode("utf-8").splitlines()))')
expect answers_are_single_lines $([ "$lines" = 4 ]; echo $?)

# A caller that writes one line and waits for its answer gets it at once.
coproc calc { "${cli[@]}" --separator , --batch; }
calc_pid=$calc_PID
answers=""
for line in $'1\t+\t1' $'2\t*\t3'; do
  printf '%s\n' "$line" >&"${calc[1]}"
  IFS= read -r -t 10 answer <&"${calc[0]}" || answer="(no answer)"
  answers+="$answer;"
done
exec {calc[1]}>&-
wait "$calc_pid"
expect coprocess_answers_line_by_line $([ "$answers" = $'ok\t2;ok\t6;' ]; echo $?)

# A line of a hundred megabytes and more is answered without being held:
# under a 100 MB address-space limit, then the next line. The limit is left
# out where the program runs under a sanitizer or an emulator, which reserve
# far more address space themselves.
limit=100000
if [ -n "${RECHNER_SANITIZED:-}" ] || [ ${#cli[@]} -gt 1 ]; then limit=unlimited; fi
out=$( (head -c 150000000 /dev/zero; printf '\n1\t+\t1\n') | (ulimit -v $limit; "${cli[@]}" --separator , --batch) )
expect overlong_line $([ "$out" = "$(printf 'invalid\tZeile länger als 4194304 Bytes\nok\t2')" ]; echo $?)

# Failed writes and reads: a message on standard error and exit code 3.
no_space="rechner_cli: Schreiben der Standardausgabe fehlgeschlagen: No space left on device"
LC_ALL=C "${cli[@]}" 1 + 2 >/dev/full 2>"$err"; code=$?
expect single_to_full_disk $([ $code = 3 ] && [ "$(cat "$err")" = "$no_space" ]; echo $?)
# In a German locale the system's reason is German, its umlauts in UTF-8.
LC_ALL=de_DE.UTF-8 "${cli[@]}" 1 + 2 >/dev/full 2>"$err"; code=$?
expect german_reason_in_utf8 $([ $code = 3 ] && grep -q 'Gerät' "$err" && ! grep -q '?' "$err"; echo $?)
LC_ALL=C "${cli[@]}" 1 + 2 >&- 2>"$err"; code=$?
expect single_to_closed_stdout $([ $code = 3 ] && grep -q 'Bad file descriptor' "$err"; echo $?)
# Endless input: batch mode must stop at the first failed write.
yes $'1\t+\t1' 2>/dev/null | LC_ALL=C timeout 20 "${cli[@]}" --batch >/dev/full 2>"$err"; code=${PIPESTATUS[1]}
expect batch_to_full_disk_stops $([ $code = 3 ] && [ "$(cat "$err")" = "$no_space" ]; echo $?)
LC_ALL=C "${cli[@]}" --batch </ 2>"$err"; code=$?
expect batch_from_directory $([ $code = 3 ] && [ "$(cat "$err")" = "rechner_cli: Lesen der Standardeingabe fehlgeschlagen: Is a directory" ]; echo $?)
LC_ALL=C "${cli[@]}" --batch <&- 2>"$err"; code=$?
expect batch_from_closed_stdin $([ $code = 3 ] && grep -q 'Lesen der Standardeingabe' "$err"; echo $?)
# A closed stream that the run does not need changes nothing.
out=$("${cli[@]}" --separator , 1 + 1 <&- 2>&-); code=$?
expect single_with_stdin_and_stderr_closed $([ $code = 0 ] && [ "$out" = 2 ]; echo $?)
"${cli[@]}" --separator , abc + 1 2>&-; code=$?
expect failure_with_stderr_closed $([ $code = 1 ]; echo $?)
"${cli[@]}" --version >&- 2>"$err"; code=$?
expect version_to_closed_stdout $([ $code = 3 ] && grep -q 'Schreiben der Standardausgabe' "$err"; echo $?)
# With SIGPIPE ignored a closed pipe is a failed write like the others.
code=$( (trap '' PIPE; yes $'1\t+\t1' 2>/dev/null | LC_ALL=C timeout 20 "${cli[@]}" --batch 2>"$err" | head -1 >/dev/null; echo "${PIPESTATUS[1]}") )
expect batch_to_closed_pipe $([ "$code" = 3 ] && grep -q 'Broken pipe' "$err"; echo $?)

[ $fail = 0 ] && echo "all companion checks passed"
exit $fail
