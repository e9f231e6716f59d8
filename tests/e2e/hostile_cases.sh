#!/usr/bin/env bash
# Hostile operands pasted into the real program, as a user pastes them: put
# on the clipboard by another program (xclip), then Ctrl+V in the field. The
# error box must quote what the field holds, byte for byte, and the
# calculator must go on. Times are printed, not judged; only a hang fails.
#   hostile_cases.sh CASE PROGRAM      (inside x_session.sh)
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
hostile_case=$1
# shellcheck source=e2e_cases.sh
source "$here/e2e_cases.sh" --helpers "$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A generous guard against a hang, far above what any case takes.
readonly kHangGuardSeconds=120

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The program's processor time so far, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null; }

# Waits until the program has used no processor time for the given time: it
# has done what it was given and does not keep itself busy (as a caret would
# that takes longer to repaint than to blink). Returns 1 after the hang guard.
comes_to_rest() {  # quiet milliseconds
  local before after pause deadline=$(($(date +%s) + kHangGuardSeconds))
  pause=$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))
  before=$(cpu_ticks)
  while [ "$(date +%s)" -lt "$deadline" ]; do
    sleep "$pause"
    after=$(cpu_ticks)
    [ "$after" = "$before" ] && return 0
    before=$after
  done
  return 1
}

# Offers the file's bytes on the clipboard. xclip keeps serving them in the
# background until another program takes the clipboard or the X server ends.
offer() { xclip -selection clipboard -i "$1" >/dev/null 2>&1 </dev/null; }

# Presses Ctrl+C and writes what it put on the clipboard to the file. A
# marker is offered first, so that the old content is never taken for the
# new while the program is still busy with the key.
copy_out() {  # output file
  local deadline=$(($(date +%s) + kHangGuardSeconds))
  printf 'nothing copied yet' >"$work/marker"
  offer "$work/marker"
  xdotool key --clearmodifiers ctrl+c
  while [ "$(date +%s)" -lt "$deadline" ]; do
    xclip -o -selection clipboard >"$1" 2>/dev/null
    cmp -s "$1" "$work/marker" || return 0
    sleep 0.1
  done
  fail "Ctrl+C copied nothing within ${kHangGuardSeconds} s"
}

# The text a field holds, copied out of it with Ctrl+A, Ctrl+C.
copy_field() {  # click function, output file
  "$1"
  xdotool key --clearmodifiers ctrl+a
  copy_out "$2"
}

# Waits up to the hang guard for the error box; prints its id.
wait_for_error_box() {
  local id deadline=$(($(date +%s) + kHangGuardSeconds))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    id=$(xdotool search --onlyvisible --name '^p_rechner$' 2>/dev/null | grep -vx "$main" | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Pastes the file into the field, clicks "+" with "1" in the other field and
# checks the error box's text against what the field held.
paste_and_add() {  # file, "EZ1" or "EZ2"
  local file=$1 field=$2 into other t0 box_ms
  if [ "$field" = EZ1 ]; then into=click_ez1; other=click_ez2; else into=click_ez2; other=click_ez1; fi
  "$other"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "1"

  t0=$(now_ms)
  offer "$file"
  "$into"
  xdotool key --clearmodifiers ctrl+a ctrl+v
  comes_to_rest 300 || fail "p_rechner still busy ${kHangGuardSeconds} s after the paste"
  echo "info: at rest after the paste: $(($(now_ms) - t0)) ms"
  copy_field "$into" "$work/held"
  echo "info: paste and copy back: $(($(now_ms) - t0)) ms, field holds $(wc -c <"$work/held") bytes"
  if cmp -s "$work/held" "$file"; then echo "ok: $field holds the pasted text"; else fail "$field does not hold the pasted text"; fi

  t0=$(now_ms)
  click_plus
  local box
  box=$(wait_for_error_box) || { fail "no error box within ${kHangGuardSeconds} s"; return; }
  box_ms=$(($(now_ms) - t0))
  echo "info: error box up after $box_ms ms"
  # To look at the box: HOSTILE_SHOT_DIR=/some/dir keeps a picture of the screen.
  if [ -n "${HOSTILE_SHOT_DIR:-}" ]; then
    sleep 0.5
    import -window root "$HOSTILE_SHOT_DIR/$hostile_case-$field.png" 2>/dev/null || true
  fi
  # The box copies its caption, a blank line, its text and a line end.
  {
    printf 'p_rechner\n\n'
    printf "'"
    cat "$work/held"
    printf "' ist kein g\303\274ltiger Gleitkommawert.\n"
  } >"$work/expected"
  xdotool windowactivate --sync "$box" 2>/dev/null
  copy_out "$work/shown"
  if cmp -s "$work/shown" "$work/expected"; then
    echo "ok: error box quotes the field's text ($(wc -c <"$work/shown") bytes)"
  else
    fail "error box text differs: $(wc -c <"$work/shown") bytes shown, $(wc -c <"$work/expected") expected; starts '$(head -c 80 "$work/shown" | tr '\n' '|')'"
  fi
  t0=$(now_ms)
  xdotool key Return
  wait_gone "$box" || fail "error box did not close"
  echo "info: error box gone after $(($(now_ms) - t0)) ms"
}

# The result field's text. Unlike a plain Ctrl+C and read, never takes an
# earlier clipboard content (here: a megabyte quote) for the result.
read_result() {
  click_result
  xdotool key --clearmodifiers ctrl+a
  copy_out "$work/result"
  head -c 200 "$work/result"
}

# An ordinary calculation after all that, typed and clicked.
still_calculates() {
  click_ez1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "12,5"
  click_ez2
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 30 "4"
  click_times
  check_eq "12,5 * 4 afterwards" "$(read_result)" "50"
}

# tools/soak.sh sources this file with CASE --helpers for the functions above.
[ "$hostile_case" = --helpers ] && return 0

case "$hostile_case" in
  megabyte)
    # 2^20 digits: far beyond any number's length, so no number.
    head -c 1048576 /dev/zero | tr '\0' '7' >"$work/operand"
    start
    paste_and_add "$work/operand" EZ1
    still_calculates
    click_quit
    expect_exit 0
    ;;

  scripts)
    # A megabyte of characters from a dozen scripts in random order, each a
    # run of its own for the text layout: Latin, Greek, Cyrillic, Hebrew,
    # Arabic, Devanagari, Thai, kana, Han, Hangul, emoji, combining marks.
    python3 - >"$work/operand" <<'PYTHON'
import random, sys
blocks = [(0x21, 0x7E), (0xA1, 0x24F), (0x391, 0x3C9), (0x410, 0x44F), (0x5D0, 0x5EA),
          (0x621, 0x64A), (0x905, 0x939), (0xE01, 0xE30), (0x3041, 0x3096),
          (0x4E00, 0x9FFF), (0xAC00, 0xD7A3), (0x1F600, 0x1F64F), (0x300, 0x36F)]
rng = random.Random(20261216)
out = bytearray()
while len(out) < 1048576 - 4:
    low, high = rng.choice(blocks)
    out += chr(rng.randint(low, high)).encode()
sys.stdout.buffer.write(bytes(out))
PYTHON
    start
    paste_and_add "$work/operand" EZ1
    still_calculates
    click_quit
    expect_exit 0
    ;;

  format)
    # printf's directives, which would read or write memory if the operand
    # were ever used as a format.
    printf '%s' '%s%n%x%p%d%%%1$s%ls' >"$work/operand"
    start
    paste_and_add "$work/operand" EZ2
    printf '%s' '%n%n%n%n' >"$work/operand"
    paste_and_add "$work/operand" EZ1
    still_calculates
    click_quit
    expect_exit 0
    ;;

  markup)
    # Markup that a rich-text label would draw, and direction marks that
    # reorder what is shown but never what is quoted.
    printf '%s' '<b>x</b><img src="y"><a href="z">1</a>&amp;' >"$work/operand"
    start
    paste_and_add "$work/operand" EZ1
    printf '\342\200\25612,5\342\200\217\342\200\254' >"$work/operand"
    paste_and_add "$work/operand" EZ2
    still_calculates
    click_quit
    expect_exit 0
    ;;

  *)
    echo "unknown case $hostile_case" >&2
    exit 2
    ;;
esac

if [ "$failures" -eq 0 ]; then echo "e2e hostile $hostile_case: passed"; else echo "e2e hostile $hostile_case: $failures failed"; fi
[ "$failures" -eq 0 ]
