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

# judge_by_lintian: Debian's checks, pedantic ones included: no error and no
# warning on either package; what lintian still notes (only info) is listed,
# with its reasons in docs/development.md. lintian from 2.117 (Debian 13)
# runs the AppStream validator on the package and warns at any finding; the AppStream
# check (judge_appstream) runs the same validation with its few findings
# allowed one by one, and fails on any other, so lintian's tag for it is
# suppressed there. Older lintian knows no such tag and refuses to suppress
# it.
judge_by_lintian() {
  local args=()
  if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
    args+=(--suppress-tags appstream-metadata-validation-failed)
  fi
  lintian -EvIL +pedantic --fail-on error,warning "${args[@]}" "$deb" "$dbgsym" >"$workdir/lintian.log" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]: ' "$workdir/lintian.log" || cat "$workdir/lintian.log")"
  grep -E '^[A-Z]: ' "$workdir/lintian.log" | sed 's/^/lintian: /' || true
  judge_appstream
}

# judge_appstream: the package's files validated together, as lintian does:
# the metainfo with the desktop entry and the icons it names. Every finding
# fails but these, each for its reason:
# - cid-desktopapp-is-not-rdns: the component is named after the desktop
#   entry, as the project has no domain to build a reverse-DNS name from
#   (and a borrowed one would claim what is not ours);
# - url-homepage-missing, developer-id-missing (AppStream 1.0): for the same
#   reason there is no homepage to link, and no reverse-DNS id for the
#   developer (an id of another form is a warning);
# - unknown-tag developer: AppStream before 1.0 (Debian 12) does not know
#   the <developer> element that replaced <developer_name>, and ignores it.
judge_appstream() {
  local tree=$workdir/appstream-tree metainfo=usr/share/metainfo/p_rechner.metainfo.xml unexpected
  rm -rf "$tree"
  dpkg-deb -x "$deb" "$tree"
  appstreamcli validate-tree --pedantic --no-net "$tree" >"$workdir/appstream.log" 2>&1 || true
  sed 's/^/appstreamcli: /' "$workdir/appstream.log"
  grep -q "^${metainfo}\$\|^$(basename "$metainfo")\$" "$workdir/appstream.log" ||
    fail "appstreamcli validate-tree found no $(basename "$metainfo")"
  unexpected=$(sed -n 's/^ *\([EWI]: \)/\1/p' "$workdir/appstream.log" |
    grep -vE '^W: p_rechner:[0-9]+: cid-desktopapp-is-not-rdns p_rechner$' |
    grep -vE '^W: p_rechner:~: url-homepage-missing$' |
    grep -vE '^I: p_rechner:[0-9]+: (developer-id-missing|unknown-tag developer)$' || true)
  [ -z "$unexpected" ] || fail "appstreamcli validate-tree --pedantic: $unexpected"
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
