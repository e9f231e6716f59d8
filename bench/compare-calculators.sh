#!/usr/bin/env bash
# Start-up comparison with the calculators Debian ships: how long each takes
# from its launch until its first window is mapped, and its resident memory
# once idle. A benchmark that reports figures; it checks nothing.
#
#   bench/compare-calculators.sh [--desktop] [ROUNDS] [P_RECHNER]
#
# --desktop: every program starts as on a Debian 12 GNOME desktop (session
# and accessibility bus, GTK platform theme, Noto fonts; see
# bench/startup/desktop.sh) rather than with a bare session bus.
# ROUNDS (default 9) interleaved rounds, each program once per round, the
# order rotated from round to round; one warm-up round before them is not
# counted. P_RECHNER defaults to build/p_rechner/p_rechner. Installs the
# other calculators from Debian's packages when they are missing (needs root
# then). Everything runs in its own virtual X server under openbox, with its
# own session bus and an empty home directory.
#
# Each launch goes through map_watch (compare-calculators/map_watch.c): it
# listens for map events on the root window before it starts the program and
# takes the first map of an ordinary top-level window; memory is VmRSS
# summed over the program and all its descendants, 2 s after that map.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
scenario=bare
if [ "${1:-}" = --desktop ]; then scenario=desktop; shift; fi
rounds=${1:-9}
ours=$(realpath -m "${2:-$repo/build/p_rechner/p_rechner}")
idle_ms=2000

if [ ! -x "$ours" ]; then
  echo "no p_rechner at $ours; build it first:" >&2
  echo "  cmake -S . -B build && cmake --build build --target p_rechner" >&2
  exit 2
fi

packages=(galculator gnome-calculator kcalc qalculate-gtk speedcrunch x11-apps
          xvfb openbox dbus-daemon x11-utils x11-xserver-utils python3-xlib gcc libc6-dev libx11-dev)
"$repo/tools/install-deps.sh" only "${packages[@]}"

# No program may reach the network while it is measured (one of them looks up
# exchange rates at start): the run goes on in a network namespace of its
# own, which has no interface but an unconfigured loopback. X and D-Bus talk
# over Unix sockets and are not affected.
if [ -z "${RECHNER_OFFLINE:-}" ]; then
  again=("$rounds" "$ours")
  [ "$scenario" = desktop ] && again=(--desktop "${again[@]}")
  RECHNER_OFFLINE=1 exec unshare --net -- "$0" "${again[@]}"
fi
# On a desktop of its own, as the tests have it: an X server under openbox.
if [ -z "${RECHNER_IN_X_SESSION:-}" ]; then
  again=("$rounds" "$ours")
  [ "$scenario" = desktop ] && again=(--desktop "${again[@]}")
  RECHNER_IN_X_SESSION=1 exec "$repo/tests/e2e/x_session.sh" "$0" "${again[@]}"
fi

# name, command, the Debian package it comes from ("" for ours)
programs=(
  "Taschenrechner|$ours|"
  "galculator|galculator|galculator"
  "gnome-calculator|gnome-calculator|gnome-calculator"
  "kcalc|kcalc|kcalc"
  "qalculate-gtk|qalculate-gtk|qalculate-gtk"
  "speedcrunch|speedcrunch|speedcrunch"
  "xcalc|xcalc|x11-apps"
)

if [ -n "${RECHNER_IN_DESKTOP:-}" ]; then
  # Inside desktop.sh, in the X session the outer run set up.
  workdir=$RECHNER_DESKTOP_WORKDIR
  export LC_ALL=C
  program_lang=C.UTF-8
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && program_lang=de_DE.UTF-8
else
workdir=$(mktemp -d)
bus_pid=
cleanup() {
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$workdir"
}
trap cleanup EXIT

cc -O2 -Wall -Wextra -o "$workdir/map_watch" "$repo/bench/compare-calculators/map_watch.c" -lX11

# A fresh desktop session for every program alike: empty home, own runtime
# directory and session bus, X11 toolkits, German locale when there is one.
mkdir -p "$workdir/home" "$workdir/runtime"
chmod 700 "$workdir/runtime"
export HOME="$workdir/home" XDG_RUNTIME_DIR="$workdir/runtime"
export QT_QPA_PLATFORM=xcb GDK_BACKEND=x11
unset WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER
mkdir -p "$HOME/.config" "$HOME/.cache" "$HOME/.local/share"
program_lang=C.UTF-8
locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && program_lang=de_DE.UTF-8
# The script's own figures are read and printed in the C locale.
export LC_ALL=C

if [ "$scenario" = desktop ]; then
  RECHNER_IN_DESKTOP=1 RECHNER_DESKTOP_WORKDIR=$workdir "$repo/bench/startup/desktop.sh" "$0" --desktop "$rounds" "$ours"
  exit
fi
bus_info=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus_info")
bus_pid=$(sed -n 2p <<<"$bus_info")
fi

results="$workdir/results"
: >"$results"
launch() {  # round name command
  local line
  if line=$(env -u LC_ALL LANG="$program_lang" "$workdir/map_watch" "$idle_ms" "$3" 2>>"$workdir/errors"); then
    [ "$1" -gt 0 ] && echo "$2 $line" >>"$results"
  else
    echo "round $1: $2 showed no window" >&2
  fi
  sleep 0.5  # let the server and the window manager settle
}

count=${#programs[@]}
for round in $(seq 0 "$rounds"); do
  [ "$round" = 0 ] && echo "warm-up round" >&2 || echo "round $round of $rounds" >&2
  for i in $(seq 0 $((count - 1))); do
    IFS='|' read -r name command _ <<<"${programs[$(((i + round) % count))]}"
    launch "$round" "$name" "$command"
  done
done

median() {  # name column
  awk -v n="$1" -v c="$2" '$1 == n { print $c }' "$results" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "NA"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ours_map=$(median Taschenrechner 2)
ours_rss=$(median Taschenrechner 3)
echo
echo "Start-up until the first window is mapped, and resident memory ${idle_ms} ms later;"
echo "medians of $rounds interleaved rounds ($scenario session: Xvfb, openbox, $(nproc) CPUs, $(uname -m))."
echo
# Column titles are ASCII so that printf's byte widths line up.
printf '| %-16s | %-18s | %4s | %9s | %10s | %9s | %9s |\n' program version runs "map ms" "x ours" "RSS MiB" "x ours"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' ------------------ -------------------- ------ ----------- ------------ ----------- -----------
for entry in "${programs[@]}"; do
  IFS='|' read -r name command package <<<"$entry"
  if [ -n "$package" ]; then
    version=$(dpkg-query -W -f='${Version}' "$package")
  else
    version="build $(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo '?')"
  fi
  runs=$(awk -v n="$name" '$1 == n' "$results" | wc -l)
  map=$(median "$name" 2)
  rss=$(median "$name" 3)
  if [ "$map" = NA ]; then
    printf '| %-16s | %-18s | %4s | %9s | %10s | %9s | %9s |\n' "$name" "$version" "$runs" - - - -
    continue
  fi
  awk -v n="$name" -v v="$version" -v r="$runs" -v m="$map" -v s="$rss" -v om="$ours_map" -v os="$ours_rss" \
    'BEGIN { printf "| %-16s | %-18s | %4d | %9.1f | %10.2f | %9.1f | %9.2f |\n", n, v, r, m, m / om, s / 1024, s / os }'
done
if [ -s "$workdir/errors" ]; then
  echo
  echo "messages from map_watch:"
  grep -v '^[[:space:]]*$' "$workdir/errors" | sort | uniq -c | sort -rn | head -n 10
fi
