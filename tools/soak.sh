#!/usr/bin/env bash
# Soak test: the real p_rechner in its own X session (tests/e2e/x_session.sh)
# takes random clicks, key presses and pasted operands, hostile and
# ordinary, for the given time; every box that comes up is dismissed. Then
# the program must still run, its resident memory must not have grown more
# than kRssBoundKiB over its value after the warm-up, and 12,5 * 4 must
# still give 50. Prints the seed, the events sent and the memory figures.
#   tools/soak.sh [seconds [program [seed]]]     (default 600 s, build/p_rechner/p_rechner)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != --inside ]; then
  seconds=${1:-600}
  program=${2:-$root/build/p_rechner/p_rechner}
  seed=${3:-$((RANDOM * 32768 + RANDOM))}
  [ -x "$program" ] || { echo "soak: no program at $program" >&2; exit 2; }
  exec "$root/tests/e2e/x_session.sh" "$0" --inside "$seconds" "$program" "$seed"
fi
seconds=$2
program=$3
seed=$4

# shellcheck source=../tests/e2e/hostile_cases.sh
source "$root/tests/e2e/hostile_cases.sh" --helpers "$program"

# Memory may grow by this much over its value after the warm-up. The
# warm-up leaves behind what stays for good once the largest operand has
# been through the program. Above all each edit field's undo history: Qt
# records an edit character by character and keeps the history's buffer at
# its largest size when the history is cleared. The largest edit is a
# megabyte pasted over a megabyte (one removed, one inserted), which leaves
# some 64 MiB in the field for good, so the warm-up does that once in every
# field; it also quotes and copies the largest operand. What changes afterwards
# in the quiet state measured below is allocator slack, a few hundred KiB
# in practice. A leak of the pasted text on each paste of it (1 MiB, twice
# that as UTF-16) passes 8 MiB within a few pastes, while small leaks per
# click are LeakSanitizer's to find (cmake --workflow --preset gui-asan).
readonly kRssBoundKiB=$((8 * 1024))

RANDOM=$seed
events=0
actions=0
boxes=0
slowest_ms=0
slowest_what=
start_s=$(date +%s)

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status"; }
hwm_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$app_pid/status"; }
alive() {
  kill -0 "$app_pid" 2>/dev/null && return 0
  wait "$app_pid"
  fail "p_rechner ended during the soak (exit code $?) after $actions actions"
  exit 1
}

# Waits until the program has used no processor time for 60 ms: it has
# handled what was sent. Fails on a hang.
wait_idle() {  # what was done, for the report
  local t0
  t0=$(now_ms)
  if ! comes_to_rest 60; then
    alive
    fail "p_rechner busy for ${kHangGuardSeconds} s after: $1"
    exit 1
  fi
  alive
  local took=$(($(now_ms) - t0))
  if [ "$took" -gt "$slowest_ms" ]; then slowest_ms=$took; slowest_what=$1; fi
}

send_keys() { xdotool key --clearmodifiers "$@"; events=$((events + $#)); }

# Dismisses every box that is up: the error box and the division message
# both carry the application title.
dismiss_boxes() {
  local box key tries
  for tries in 1 2 3 4 5 6; do
    box=$(xdotool search --onlyvisible --name '^p_rechner$' 2>/dev/null | grep -vx "$main" | head -1)
    [ -n "$box" ] || return 0
    boxes=$((boxes + 1))
    case $((RANDOM % 3)) in
      0) key=Return ;;
      1) key=Escape ;;
      *) key=space ;;
    esac
    xdotool windowactivate --sync "$box" 2>/dev/null
    send_keys "$key"
    wait_idle "dismissing a box with $key"
    wait_gone "$box" || true
  done
  fail "a box would not go away"
  exit 1
}

# --- the operands ----------------------------------------------------------

pool=$work/pool
mkdir -p "$pool"
n=0
add() { printf '%b' "$1" >"$pool/$n"; n=$((n + 1)); }
# Ordinary texts, numbers and not.
add '12,5'; add '4'; add '0'; add '-0'; add '0,0E7'; add '7'; add '-3,25'; add ' 5 '
add '1E308'; add '1E-400'; add '1,7976931348623157E308'; add '99999999999999999999'
add '0,1'; add 'abc'; add ' '; add '1.5'; add '1E4999'; add '1E5000'; add ','
# Hostile texts.
add '%s%n%x%p%d%%%1$s'; add '%n%n%n%n%n%n%n%n'
add '1\x80''2\xc3(\xc0\xaf\xed\xa0\x80\xff'
add '1\t2\r\n3\x01\x1b[31m\x7f\b4'; add '\x1b]0;x\x07\x0b\x0c'
add '\xe2\x80\xae12\xe2\x80\x8f,5\xe2\x80\xac'
add '<b>x</b><img src="y">&amp;<br><a href="z">1</a>'
add '<!DOCTYPE html><html><body><h1>1</h1>'
ordinary_and_hostile=$n
# Long texts: 4934 digits (one too many for any number) and 64 KiB.
head -c 4934 /dev/zero | tr '\0' '9' >"$pool/$n"; n=$((n + 1))
head -c 65536 /dev/zero | tr '\0' '5' >"$pool/$n"; n=$((n + 1))
python3 -c "import random,sys; r=random.Random($seed); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range(65536)))" >"$pool/$n"
n=$((n + 1))
pool_size=$n
# The largest operand, pasted in the warm-up and then now and again.
big_bytes=1048576
head -c "$big_bytes" /dev/zero | tr '\0' '7' >"$work/big_digits"
python3 -c "import random,sys; r=random.Random($seed + 1); sys.stdout.buffer.write(bytes(r.randrange(256) for _ in range($big_bytes)))" >"$work/big_random"
last_big_s=0

# --- the actions -----------------------------------------------------------

fields=(click_ez1 click_ez2 click_result)
operators=(click_plus click_minus click_times click_divide)
click_minus() { click_at 128 128 75 25; }
click_clear() { click_at 64 216 139 25; }
safe_keys=(Tab shift+Tab Left Right Up Down Home End BackSpace Delete Escape
           0 1 2 3 4 5 6 7 8 9 comma period minus plus e E shift+Home ctrl+a)

paste_file() {  # file [field's click function]
  offer "$1"
  "${2:-${fields[RANDOM % 3]}}"
  events=$((events + 1))
  send_keys ctrl+a ctrl+v
  wait_idle "pasting $(wc -c <"$1") bytes"
}

one_action() {
  local roll=$((RANDOM % 100)) i count keys
  actions=$((actions + 1))
  if [ "$roll" -lt 30 ]; then
    "${operators[RANDOM % 4]}"
    events=$((events + 1))
    # The clicked button has the focus, or a box has: Enter or Space then
    # runs the command again or closes the box. Never "Rechnungen beenden".
    if [ $((RANDOM % 4)) = 0 ]; then send_keys "$([ $((RANDOM % 2)) = 0 ] && echo Return || echo space)"; fi
    wait_idle "an operator button"
  elif [ "$roll" -lt 35 ]; then
    click_clear
    events=$((events + 1))
  elif [ "$roll" -lt 50 ]; then
    if [ $((RANDOM % 10)) = 0 ]; then i=$((ordinary_and_hostile + RANDOM % (pool_size - ordinary_and_hostile)))
    else i=$((RANDOM % ordinary_and_hostile)); fi
    paste_file "$pool/$i"
  elif [ "$roll" -lt 65 ]; then
    "${fields[RANDOM % 3]}"
    events=$((events + 1))
    send_keys ctrl+a
    keys=$(tr -d '\n' <"$pool/$((RANDOM % 19))")
    if [ -n "$keys" ]; then
      xdotool type --delay 5 -- "$keys"
      events=$((events + ${#keys}))
    fi
  elif [ "$roll" -lt 90 ]; then
    count=$((1 + RANDOM % 8))
    keys=()
    for ((i = 0; i < count; i++)); do keys+=("${safe_keys[RANDOM % ${#safe_keys[@]}]}"); done
    send_keys "${keys[@]}"
  elif [ "$roll" -lt 95 ]; then
    "${fields[RANDOM % 3]}"
    events=$((events + 1))
  elif [ "$roll" -lt 97 ]; then
    # The edit field's context menu, closed again.
    "${fields[RANDOM % 3]}"
    xdotool click 3
    events=$((events + 2))
    send_keys Escape
  else
    "${fields[RANDOM % 3]}"
    events=$((events + 1))
    send_keys "$(printf '%s\n' ctrl+z ctrl+shift+z ctrl+x ctrl+c | sed -n "$((1 + RANDOM % 4))p")"
  fi
  alive
  # Only a command brings up a box: an operator button, or Enter or Space
  # right after one.
  [ "$roll" -lt 30 ] && dismiss_boxes
  return 0
}

# The quiet state in which memory is compared: no box or menu up, the
# fields cleared, the clipboard owned by another program. Sets rss to VmRSS
# and adds it to the samples, with its split into anonymous memory (the
# heap) and mapped files (fonts, libraries) to the parts.
samples=
parts=
measure_quiet() {
  dismiss_boxes
  send_keys Escape
  click_clear
  events=$((events + 1))
  printf 'ruhig' >"$work/quiet"
  offer "$work/quiet"
  wait_idle "clearing"
  sleep 0.5
  rss=$(rss_kib)
  samples="$samples $rss"
  parts="$parts $(awk '/^RssAnon:/ {a = $2} /^RssFile:/ {f = $2} END {print a "+" f}' "/proc/$app_pid/status")"
}

# The largest operand into a field, then "+" and its error box.
big_paste_and_add() {  # file [field's click function]
  paste_file "$@"
  click_plus
  events=$((events + 1))
  wait_idle "a ${big_bytes}-byte operand and +"
  dismiss_boxes
  last_big_s=$(date +%s)
}

# --- the run ---------------------------------------------------------------

echo "soak: $seconds s, seed $seed, largest operand $big_bytes bytes"
start
rss_start=$(rss_kib)

# Warm-up: a little of everything; in every field the largest operands,
# the one pasted over the other.
for _ in $(seq 60); do one_action; done
echo "soak: 60 actions after $(($(date +%s) - start_s)) s"
for field in "${fields[@]}"; do
  paste_file "$work/big_digits" "$field"
  big_paste_and_add "$work/big_random" "$field"
  echo "soak: largest operands in ${field#click_} after $(($(date +%s) - start_s)) s"
done
click_result; send_keys ctrl+a ctrl+c; wait_idle "copying"
echo "soak: copy after $(($(date +%s) - start_s)) s"
for _ in $(seq 60); do one_action; done
measure_quiet
rss_base=$rss
warm_s=$(($(date +%s) - start_s))
echo "soak: warm-up done after $warm_s s, $events events; VmRSS at start $rss_start KiB, after warm-up $rss_base KiB"

end_s=$((start_s + seconds))
next_sample_s=$(($(date +%s) + 15))
while [ "$(date +%s)" -lt "$end_s" ]; do
  one_action
  now_s=$(date +%s)
  if [ $((now_s - last_big_s)) -ge 60 ] && [ $((end_s - now_s)) -ge 40 ]; then
    if [ $((RANDOM % 2)) = 0 ]; then big_paste_and_add "$work/big_digits"; else big_paste_and_add "$work/big_random"; fi
  fi
  if [ "$now_s" -ge "$next_sample_s" ]; then
    measure_quiet
    next_sample_s=$((now_s + 15))
  fi
done

measure_quiet
rss_end=$rss
growth=$((rss_end - rss_base))
echo "soak: $(($(date +%s) - start_s)) s, $actions actions, $events events sent, $boxes boxes dismissed"
echo "soak: slowest until idle: $slowest_ms ms ($slowest_what)"
echo "soak: VmRSS KiB in the quiet state, every 15 s:$samples"
echo "soak: of it anonymous + mapped files:$parts"
echo "soak: VmRSS after warm-up $rss_base KiB, at the end $rss_end KiB, growth $growth KiB (bound $kRssBoundKiB KiB); peak (VmHWM) $(hwm_kib) KiB"
[ "$growth" -le "$kRssBoundKiB" ] && echo "ok: memory growth within the bound" || fail "memory grew by $growth KiB"

still_calculates
click_quit
expect_exit 0

if [ "$failures" -eq 0 ]; then echo "soak: passed"; else echo "soak: $failures failed"; fi
[ "$failures" -eq 0 ]
