#!/usr/bin/env bash
# End-to-end cases: the real program in a real X session (see x_session.sh),
# driven by keyboard and mouse as a person would.
#   e2e_cases.sh CASE PROGRAM [FAILING_PROGRAM]
set -uo pipefail

case_name=$1
program=$2
failing_program=${3:-}

export LANG=de_DE.UTF-8 LC_ALL= LC_NUMERIC=
failures=0
app_pid=

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check_eq() {  # what, actual, expected
  if [ "$2" = "$3" ]; then echo "ok: $1"; else fail "$1: got '$2', want '$3'"; fi
}

start() {
  "$program" &
  app_pid=$!
  main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Taschenrechner$' | head -1)
  [ -n "$main" ] || { fail "window did not appear"; exit 1; }
  wait_for_frame
  wait_for_focus
}

# Waits until the main window has the keyboard focus.
wait_for_focus() {
  for _ in $(seq 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ] && return 0
    sleep 0.05
  done
  fail "main window did not get the focus"
}

# Waits until the window manager has framed the window and the program has
# fitted its outer size; sets frame_x, frame_y, frame_w, frame_h.
wait_for_frame() {
  for _ in $(seq 100); do
    read_frame && [ "$frame_w" = 435 ] && return 0
    sleep 0.05
  done
}

read_frame() {
  local extents left right top bottom x y w h
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
  [ -n "$extents" ] || return 1
  IFS=, read -r left right top bottom <<<"$extents"
  local info
  info=$(xwininfo -id "$main")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  frame_x=$((x - left)); frame_y=$((y - top))
  frame_w=$((w + left + right)); frame_h=$((h + top + bottom))
  client_x=$x; client_y=$y
}

# Clicks the control whose client-area rectangle is given, at its middle.
click_at() {  # left top width height
  xdotool mousemove $((client_x + $1 + $3 / 2)) $((client_y + $2 + $4 / 2)) click 1
}
click_plus()   { click_at 48 128 75 25; }
click_times()  { click_at 208 128 75 25; }
click_divide() { click_at 288 128 75 25; }
click_quit()   { click_at 208 216 137 25; }
click_ez1()    { click_at 24 80 89 21; }
click_ez2()    { click_at 168 80 89 21; }
click_result() { click_at 312 80 89 21; }

# The result field's text, copied out through the clipboard.
read_result() {
  click_result
  xdotool key --clearmodifiers ctrl+a ctrl+c
  xclip -o -selection clipboard 2>/dev/null
}

# Waits for a window named $1 other than the main window; prints its id.
wait_for_box() {
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$main" | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

wait_gone() {  # window id
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.05
  done
  return 1
}

expect_exit() {  # expected code
  local code
  for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    fail "program still running"
    kill -KILL "$app_pid"
  fi
  wait "$app_pid"
  code=$?
  check_eq "exit code" "$code" "$1"
}

# Other drivers source this file with CASE --helpers for the functions above.
[ "$case_name" = --helpers ] && return 0

case "$case_name" in
  window)
    # Caption, place and outer size, the program's identity on the desktop.
    start
    check_eq "caption" "$(xdotool getwindowname "$main")" "Taschenrechner"
    check_eq "outer frame" "$frame_x,$frame_y ${frame_w}x$frame_h" "467,133 435x300"
    check_eq "WM_CLASS" "$(xprop -id "$main" WM_CLASS | sed 's/.*= //')" '"p_rechner", "p_rechner"'
    check_eq "icon name" "$(xprop -id "$main" _NET_WM_ICON_NAME | sed 's/.*= //')" '"p_rechner"'
    check_eq "focus starts in EZ1" "$(xdotool getwindowfocus)" "$main"
    click_quit
    expect_exit 0
    ;;

  calculate)
    # Typing with a German locale, buttons clicked with the mouse.
    start
    xdotool type --delay 30 "12,5"
    xdotool key Tab
    xdotool type --delay 30 "4"
    click_times
    check_eq "12,5 * 4" "$(read_result)" "50"
    click_ez2
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 30 "0,5"
    click_plus
    check_eq "12,5 + 0,5" "$(read_result)" "13"
    # Tab to "+" and Enter runs it too.
    click_ez1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 30 "1,25"
    xdotool key Tab Tab Tab Return
    check_eq "Enter on +" "$(read_result)" "1,75"
    click_quit
    expect_exit 0
    ;;

  error_box)
    start
    xdotool type --delay 30 "abc"
    xdotool key Tab
    xdotool type --delay 30 "1"
    click_plus
    box=$(wait_for_box p_rechner) || fail "no error box"
    if [ -n "${box:-}" ]; then
      check_eq "error box caption" "$(xdotool getwindowname "$box")" "p_rechner"
      # A message box copies its caption and text with Ctrl+C.
      xdotool key --clearmodifiers ctrl+c
      text=$(xclip -o -selection clipboard 2>/dev/null | grep -F "Gleitkommawert")
      check_eq "error box text" "$text" "'abc' ist kein gültiger Gleitkommawert."
      xdotool key Return
      wait_gone "$box" || fail "error box did not close"
    fi
    # The calculator goes on; Alt+F4 ends it.
    click_ez1
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 30 "2"
    click_plus
    check_eq "after the box" "$(read_result)" "3"
    xdotool key --clearmodifiers alt+F4
    expect_exit 0
    ;;

  division_by_zero)
    start
    xdotool type --delay 30 "7"
    xdotool key Tab
    xdotool type --delay 30 "0"
    click_divide
    box=$(wait_for_box p_rechner) || fail "no message dialog"
    if [ -n "${box:-}" ]; then
      xdotool key Escape
      wait_gone "$box" || fail "dialog did not close"
    fi
    # EZ2 is empty and has the focus: typing goes there.
    wait_for_focus
    xdotool type --delay 30 "5"
    click_divide
    check_eq "7 / 5 after the guard" "$(read_result)" "1,4"
    # The close box in the frame's top right corner.
    xdotool mousemove $((frame_x + frame_w - 11)) $((frame_y + 9)) click 1
    expect_exit 0
    ;;

  sigterm)
    start
    kill -TERM "$app_pid"
    expect_exit 0
    # Also while a dialog runs its own loop.
    start
    xdotool type --delay 30 "1"
    xdotool key Tab
    xdotool type --delay 30 "0"
    click_divide
    wait_for_box p_rechner >/dev/null || fail "no message dialog"
    kill -TERM "$app_pid"
    expect_exit 0
    ;;

  startup_failure)
    "$failing_program" &
    app_pid=$!
    main=none
    box=$(wait_for_box Anwendungsfehler) || fail "no last-resort box"
    if [ -n "${box:-}" ]; then
      xdotool windowactivate --sync "$box" 2>/dev/null
      xdotool key --clearmodifiers ctrl+c
      text=$(xclip -o -selection clipboard 2>/dev/null | grep -E '^Exception')
      [[ "$text" =~ ^Exception\ EConvertError\ in\ Modul\ failing_start\ bei\ [0-9A-F]{8}\.$ ]] \
        && echo "ok: last-resort text" || fail "last-resort text: '$text'"
      xdotool key Return
    fi
    expect_exit 1
    ;;

  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac

if [ "$failures" -eq 0 ]; then echo "e2e $case_name: passed"; else echo "e2e $case_name: $failures failed"; fi
[ "$failures" -eq 0 ]
