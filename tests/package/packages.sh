# What both package tests do alike, sourced by them: count the failed
# checks, build the package and its -dbgsym package with cpack, have lintian
# judge them, find a program's debugging symbols, and give the verdict. They
# set $package and $workdir.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# verdict SUMMARY: exits 1 when a check failed, else prints SUMMARY.
verdict() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1"
}

# build_packages BUILD_DIR ARCH: builds both packages for ARCH (a Debian
# architecture) into $workdir/cpack; sets deb, dbgsym and version. Without
# either package the test cannot go on and ends.
build_packages() {
  cpack --config "$1/CPackConfig.cmake" -G DEB -B "$workdir/cpack" >"$workdir/cpack.log" 2>&1 ||
    { cat "$workdir/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
  deb=$(find "$workdir/cpack" -maxdepth 1 -name "${package}_*_$2.deb")
  dbgsym=$(find "$workdir/cpack" -maxdepth 1 -name "${package}-dbgsym_*_$2.ddeb")
  [ -f "$deb" ] && [ -f "$dbgsym" ] ||
    { ls "$workdir/cpack" >&2; echo "FAIL: cpack made no $2 package and -dbgsym package" >&2; exit 1; }
  echo "built $(basename "$deb") $(basename "$dbgsym")"
  version=$(dpkg-deb -f "$deb" Version)
}

# judge_by_lintian [LINTIAN_OPTIONS...]: no error and no warning on either
# package; what lintian still notes is listed (with its reasons in the
# README).
judge_by_lintian() {
  lintian -EvIL +pedantic --fail-on error,warning "$@" "$deb" "$dbgsym" >"$workdir/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]: ' "$workdir/lintian.log" || cat "$workdir/lintian.log")"
  grep -E '^[A-Z]: ' "$workdir/lintian.log" | sed 's/^/lintian: /' || true
}

# check_debug_symbols FILE NAME: the -dbgsym package, unpacked into
# $workdir/dbgsym, holds the symbols of the program FILE under its build ID,
# and they show that glibc's checking headers (_FORTIFY_SOURCE) were
# compiled in. NAME names the program in what fails.
check_debug_symbols() {
  local build_id debug_file lines
  build_id=$(readelf -nW "$1" | sed -n 's/.*Build ID: *//p')
  debug_file=$workdir/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
  if [ -n "$build_id" ] && [ -f "$debug_file" ]; then
    # Captured first: grep -q in a pipe would end readelf early, and
    # pipefail would count that as a failure.
    lines=$(readelf --debug-dump=rawline "$debug_file" 2>/dev/null)
    grep -qE '\): string_fortified\.h$' <<<"$lines" || fail "$2 was built without _FORTIFY_SOURCE"
  else
    fail "$(basename "$dbgsym") lacks the symbols of $2 (build ID '$build_id')"
  fi
}
