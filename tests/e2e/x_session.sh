#!/usr/bin/env bash
# Runs a command inside its own X session: a virtual X server on a free
# display number, with openbox as its window manager. Both end with the
# command, whose exit code this script returns.
#   x_session.sh [-dpi N] command [args...]
set -euo pipefail

dpi=96
if [ "${1:-}" = -dpi ]; then dpi=$2; shift 2; fi

workdir=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the pipe once it
# accepts connections; a server that cannot start closes the pipe empty.
# -noreset: by default the server starts afresh whenever its last client
# leaves, refusing connections meanwhile and dropping the resources.
mkfifo "$workdir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$dpi" -nolisten tcp -noreset \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=
read -r -t 30 display_number <"$workdir/display" || true
[ -n "$display_number" ] || { echo "x_session: no X server came up" >&2; cat "$workdir/xvfb.log" >&2; exit 2; }
export DISPLAY=":$display_number"

# Qt reads the logical density from the X resources, as desktops set it.
echo "Xft.dpi: $dpi" | xrdb -merge

openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it names its check window on the root.
wm_ready=
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { wm_ready=1; break; }
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$wm_ready" ]; then
  echo "x_session: openbox did not start on $DISPLAY" >&2
  cat "$workdir/openbox.log" >&2
  exit 2
fi

unset XDG_SESSION_TYPE WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
"$@"
