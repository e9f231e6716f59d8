#!/usr/bin/env bash
# Runs a command in a new, minimal Debian root, as on a machine that holds
# nothing but a new machine's baseline: the compiler, CMake, GoogleTest,
# Google Benchmark, git and python3. The root is made with debootstrap from
# the Debian mirror this machine's apt uses; the command runs as root, with
# CI=true and no standard input, in a clean clone of this checkout's HEAD
# (/work/main in the root), with /proc, /sys, /dev and a private /tmp, in
# a PID and mount namespace of its own: whatever the command leaves running
# ends with it, and the root is removed afterwards. Run as root.
#   tools/fresh-root.sh [--keep DIR | --again DIR] [--cache DIR] SUITE COMMAND [ARG...]
#     SUITE         bookworm (Debian 12) or trixie (Debian 13), or another
#                   suite the mirror carries: forky or testing (the next
#                   release), sid or unstable
#     --keep DIR    make the root in DIR and leave it there
#     --again DIR   run in a root kept before, no longer fresh: its clone is
#                   moved to this checkout's HEAD, its build trees stay (for
#                   trying a change quickly; the last word is a fresh root)
#     --cache DIR   keep downloaded packages in DIR for the next run (a root
#                   made with it is fresh all the same: only the downloads
#                   are shared)
# Example: tools/fresh-root.sh trixie ./test.sh
# The exit code is the command's; 125 when the root cannot be made.
set -euo pipefail

usage() { sed -n '2,/^set -e/{/^#/s/^# \{0,1\}//p}' "$0" >&2; exit 2; }

keep= again= cache=
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=${2:?}; shift 2 ;;
    --again) again=${2:?}; keep=$again; shift 2 ;;
    --cache) cache=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] || usage
suite=$1; shift

fail() { echo "fresh-root: $*" >&2; exit 125; }
[ "$(id -u)" = 0 ] || fail "must run as root (debootstrap, chroot and mounts need it)"

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
"$repo/tools/install-deps.sh" only debootstrap debian-archive-keyring git \
  || fail "cannot install debootstrap"

# The mirror apt already uses here, from deb822 or one-line sources. Either
# kind may be missing (a root made by this script has only the one-line
# list), and sed fails on a file it cannot read: that must not end the run.
first_match() { { sed -n "$1" "${@:2}" 2>/dev/null || true; } | head -n 1; }
shopt -s nullglob
mirror=$(first_match 's/^URIs: *\([^ ]*\/debian\)\/\{0,1\}$/\1/p' /etc/apt/sources.list.d/*.sources /dev/null)
shopt -u nullglob
[ -n "$mirror" ] || mirror=$(first_match 's/^deb  *\(\[[^]]*\] *\)\{0,1\}\([^ ]*\/debian\)\/\{0,1\} .*/\2/p' \
                                           /etc/apt/sources.list)
mirror=${mirror:-http://deb.debian.org/debian}
security=${mirror%/debian}/debian-security

[ -z "$cache" ] || mkdir -p "$cache/debootstrap-$suite" "$cache/apt-$suite"
commit=$(git -C "$repo" rev-parse HEAD)
if [ -n "$again" ]; then
  root=$again
  [ -d "$root/work/main/.git" ] || fail "$root holds no root made with --keep"
  git -C "$root/work/main" fetch -q --no-tags "$repo" "$commit"
  git -C "$root/work/main" checkout -q --force --detach "$commit"
elif [ -n "$keep" ]; then
  root=$keep
  mkdir -p "$root"
  [ -z "$(ls -A "$root")" ] || fail "$root is not empty"
else
  root=$(mktemp -d /var/tmp/fresh-root.XXXXXX)
fi
cleanup() {
  local rc=$?
  [ -n "$keep" ] || rm -rf --one-file-system "$root"
  exit "$rc"
}
trap cleanup EXIT

# Debian's testing and unstable are rebuilt every few hours, and their index
# is signed as valid for a week only: a mirror or snapshot that lags behind
# serves one apt refuses as expired. For these suites alone that date is
# not checked; a released suite's index keeps its check.
sources_options=
case $suite in
  testing|forky|unstable|sid) sources_options='[check-valid-until=no] ' ;;
esac

make_root() {
  echo "fresh-root: Debian $suite from $mirror in $root"
  boot_args=(--variant=minbase --include=ca-certificates)
  [ -z "$cache" ] || boot_args+=(--cache-dir="$(realpath "$cache/debootstrap-$suite")")
  # An older debootstrap knows no script by a newer release's name (Debian
  # 12's lacks forky): such a suite is made as unstable is, which is how
  # debootstrap itself makes the releases after the ones it knows.
  local script=()
  [ -e "/usr/share/debootstrap/scripts/$suite" ] || script=(/usr/share/debootstrap/scripts/sid)
  debootstrap "${boot_args[@]}" "$suite" "$root" "$mirror" "${script[@]}" >"$root.debootstrap.log" 2>&1 || {
    tail -n 20 "$root.debootstrap.log" >&2
    rm -f "$root.debootstrap.log"
    fail "debootstrap $suite failed"
  }
  rm -f "$root.debootstrap.log"

  case $suite in
    unstable|sid) echo "deb $sources_options$mirror $suite main" ;;
    *) printf 'deb %s%s %s main\n' \
         "$sources_options" "$mirror" "$suite" \
         "$sources_options" "$mirror" "$suite-updates" \
         "$sources_options" "$security" "$suite-security" ;;
  esac >"$root/etc/apt/sources.list"
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  echo fresh-root >"$root/etc/hostname"

  mkdir -p "$root/work"
  git clone -q --no-local "$repo" "$root/work/main"
  git -C "$root/work/main" checkout -q --detach "$commit"
}
[ -n "$again" ] || make_root
# Local changes are not part of a fresh clone: say so, rather than test
# something other than what is on disk without a word.
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "fresh-root: note: uncommitted changes in $repo are not in the clone" >&2
fi

# Inside: mounts private to this run, a PID namespace so that nothing the
# command starts outlives it, the baseline installed first. The root is
# bound onto itself, so that it is a mount point of its own: a run inside
# it (the Debian 13 tier of ./test.sh in a fresh Debian 12 root) can then
# make its mounts private in turn, which fails on a plain directory.
inner=$(cat <<'EOF'
set -e
root=$1; shift
mount --make-rprivate /
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 CI=true DEBIAN_FRONTEND=noninteractive TERM="${TERM:-dumb}" /bin/bash -c '
set -e
mkdir -p /var/cache/apt/archives/partial
echo "fresh-root: installing a new machine'\''s baseline"
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  g++ cmake make libgtest-dev libgmock-dev libbenchmark-dev git python3 ca-certificates >/dev/null
cd /work/main
echo "fresh-root: running $* in $(. /etc/os-release; echo "$PRETTY_NAME")"
exec "$@" </dev/null
' fresh-root "$@"
EOF
)
# The shared downloads are copied in and the new ones back out, rather than
# mounted: apt locks its archive directory, and a second run on the same
# cache would then fail at once instead of waiting.
apt_cache= archives=$root/var/cache/apt/archives
if [ -n "$cache" ]; then
  apt_cache=$(realpath "$cache/apt-$suite")
  mkdir -p "$archives"
  find "$apt_cache" -maxdepth 1 -name '*.deb' -exec cp -n -l -t "$archives" {} + 2>/dev/null ||
    find "$apt_cache" -maxdepth 1 -name '*.deb' -exec cp -n -t "$archives" {} +
fi
rc=0
unshare --mount --pid --fork --kill-child /bin/bash -c "$inner" inner "$root" "$@" || rc=$?
if [ -n "$cache" ]; then
  find "$archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$apt_cache" {} + || true
fi
echo "fresh-root: $* in Debian $suite exited with $rc"
exit "$rc"
