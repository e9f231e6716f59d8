#!/usr/bin/env bash
# Takes a picture of the calculator window, frame included, in a virtual X
# server under openbox, after one calculation (12,5 * 4 with a German
# locale). Writes docs/screenshot.png unless told another file.
#   tools/screenshot.sh [OUTPUT.png] [P_RECHNER]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$repo/docs/screenshot.png}")
program=$(realpath -m "${2:-$repo/build/p_rechner/p_rechner}")
[ -x "$program" ] || { echo "no p_rechner at $program; build it first" >&2; exit 2; }

if [ -z "${RECHNER_IN_X_SESSION:-}" ]; then
  RECHNER_IN_X_SESSION=1 exec "$repo/tests/e2e/x_session.sh" "$0" "$output" "$program"
fi

mkdir -p "$(dirname "$output")"
LANG=de_DE.UTF-8 LC_ALL= "$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Taschenrechner$' | head -1)
# Once the frame is drawn the program has fitted its outer size to it.
for _ in $(seq 100); do
  xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
  sleep 0.05
done
for _ in $(seq 100); do
  [ "$(xdotool getwindowfocus)" = "$window" ] && break
  sleep 0.05
done
xdotool type --delay 30 "12,5"
xdotool key Tab
xdotool type --delay 30 "4"
xdotool key Tab Tab Tab Tab space  # "*" by the keyboard

IFS=, read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/ //g')
info=$(xwininfo -id "$window")
x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
w=$(sed -n 's/.*Width: *//p' <<<"$info")
h=$(sed -n 's/.*Height: *//p' <<<"$info")
# Grabbed from the screen, so openbox's frame is in the picture.
import -window root -crop "$((w + left + right))x$((h + top + bottom))+$((x - left))+$((y - top))" +repage "$output"
echo "$output"
