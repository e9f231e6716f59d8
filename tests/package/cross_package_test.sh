#!/usr/bin/env bash
# Builds the Debian package and its -dbgsym package from a cross build tree
# and checks them where they cannot be installed: lintian, their
# architecture, the machine code of the programs inside, the libraries they
# depend on, their debugging symbols, and the packaged companion computing
# under the emulator.
#   cross_package_test.sh BUILD_DIR DEB_ARCH ELF_MACHINE EMULATOR
#   e.g. cross_package_test.sh build-aarch64-window arm64 AArch64 qemu-aarch64
set -euo pipefail

build_dir=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
arch=$2
machine=$3
emulator=$4
package=taschenrechner

workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT

. "$here/packages.sh"

build_packages "$build_dir" "$arch"
# The same bar as the native package: lintian and the AppStream validation.
judge_by_lintian

for file in "$deb" "$dbgsym"; do
  [ "$(dpkg-deb -f "$file" Architecture)" = "$arch" ] ||
    fail "$(basename "$file") is for '$(dpkg-deb -f "$file" Architecture)', not $arch"
done

# The target's libraries, as dpkg-shlibdeps found them among the target's
# packages; Debian 13 names some of them for their 64-bit time_t (t64).
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//; s/t64$//')
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6 fonts-dejavu-core; do
  grep -qxF "$needed" <<<"$depended" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$workdir/root"
dpkg-deb -x "$dbgsym" "$workdir/dbgsym"
for program in p_rechner rechner_cli; do
  file=$workdir/root/usr/bin/$program
  [ -f "$file" ] || { fail "package lacks /usr/bin/$program"; continue; }
  header=$(readelf -hW "$file")
  grep -qE "Machine: *$machine\$" <<<"$header" || fail "/usr/bin/$program is not $machine code: $(grep Machine <<<"$header")"
  check_debug_symbols "$file" "/usr/bin/$program"
done

# The packaged programs run on the target, here under the emulator.
answer=$(printf '12,5\t*\t4\n' | $emulator "$workdir/root/usr/bin/rechner_cli" --separator , --batch) ||
  fail "the packaged rechner_cli failed"
[ "$answer" = "$(printf 'ok\t50')" ] || fail "the packaged rechner_cli --batch answered '$answer'"
[ "$(env -i $emulator "$workdir/root/usr/bin/p_rechner" --version | head -n 1)" = "p_rechner (Taschenrechner) $version" ] ||
  fail "the packaged p_rechner --version"

verdict "$arch package built and checked"
