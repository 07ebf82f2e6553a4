#!/usr/bin/env bash
# Checks a Debian package of korvaxen as `make package` builds it.
#
#   scripts/test-package.sh [PACKAGE.deb | FOLDER]     (default build/package)
#
# The package is extracted with dpkg-deb -x into a scratch folder; there the
# program must print its usage text with exit status 0, write the report of
# examples/sample.cap byte for byte as tests/data/example_sample.report holds
# it (to a file and to a pipe), and fail on a missing capture with status 3
# and its one message; korvaxen-route must print the sample's route from 214
# to 2, korvaxen-map write its DOT as tests/data/example_sample.dot holds
# it and draw it as SVG, and korvaxen-find list the sample's trade pairs
# within reach of sector 2. The control fields, the file list with owners and
# modes, the compressed manual page (gzip -9n, the page as written, rendering
# without warnings), the copyright file and the change log (CHANGELOG.md in
# the Debian format) are checked too.
#
# Run as root with KORVAXEN_DPKG_INSTALL=1, the package is also installed
# with dpkg -i, run from /usr/bin, and removed with dpkg -r. That step is
# refused when a korvaxen package is installed already.
set -u

prog=${0##*/}
root=$(cd "$(dirname "$0")/.." && pwd)

failures=0
pass() { printf 'ok   - %s\n' "$1"; }
fail() {
  printf 'FAIL - %s\n' "$1"
  failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
die() {
  echo "$prog: $*" >&2
  exit 2
}

for tool in dpkg-deb dpkg gzip cmp diff; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is needed"
done

target=${1:-$root/build/package}
if [[ -d $target ]]; then
  shopt -s nullglob
  debs=("$target"/*.deb)
  shopt -u nullglob
  [[ ${#debs[@]} -eq 1 ]] || die "expected one .deb in $target, found ${#debs[@]}"
  deb=${debs[0]}
else
  deb=$target
fi
[[ -f $deb ]] || die "no package at $deb (run make package)"

version=$(sed -n 's/^project(korvaxen VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || die "no version in CMakeLists.txt"
arch=$(dpkg --print-architecture)
expected_report=$root/tests/data/example_sample.report
capture=$root/examples/sample.cap

scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvaxen-package.XXXXXX") || die "no scratch folder"
trap 'rm -rf "$scratch"' EXIT

echo "Checking $deb"

# --- Control fields ----------------------------------------------------------

check "file name is korvaxen_${version}_${arch}.deb" \
  test "$(basename "$deb")" = "korvaxen_${version}_${arch}.deb"

field() { dpkg-deb -f "$deb" "$1"; }
field_is() {
  local got
  got=$(field "$1")
  if [[ $got == "$2" ]]; then
    pass "field $1: $got"
  else
    fail "field $1 is '$got', expected '$2'"
  fi
}
field_matches() {
  local got
  got=$(field "$1")
  if [[ $got =~ $2 ]]; then
    pass "field $1: ${got%%$'\n'*}"
  else
    fail "field $1 is '$got', expected a match of '$2'"
  fi
}
field_is Package korvaxen
field_is Version "$version"
field_is Architecture "$arch"
field_is Section utils
field_is Priority optional
field_matches Maintainer '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$'
# A synopsis line, then a long description.
field_matches Description '^sector mapper for VOXTAN captures'$'\n'' .+'
depends=$(field Depends)
for library in libc6 libstdc++6 libgcc-s1; do
  if [[ $depends =~ (^|, )${library//+/\\+}\ \(\>=\ [0-9][^\)]*\)(,|$) ]]; then
    pass "Depends names $library with a version"
  else
    fail "Depends ('$depends') does not name $library with a version"
  fi
done
# Graphviz, which korvaxen-map draws with; its libraries carry no version
# for dpkg-shlibdeps to name.
for library in libgvc6 libcgraph6; do
  if [[ $depends =~ (^|, )$library( \(|,|$) ]]; then
    pass "Depends names $library"
  else
    fail "Depends ('$depends') does not name $library"
  fi
done
field_matches Installed-Size '^[0-9]+$'
check "control archive holds md5sums" dpkg-deb --info "$deb" md5sums >/dev/null

# --- File list ---------------------------------------------------------------

# Mode, owner and path of every member, sorted.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort >"$scratch/members"
sort >"$scratch/members.expected" <<'EOF'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/korvaxen
-rwxr-xr-x root/root ./usr/bin/korvaxen-find
-rwxr-xr-x root/root ./usr/bin/korvaxen-map
-rwxr-xr-x root/root ./usr/bin/korvaxen-route
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/korvaxen/
-rw-r--r-- root/root ./usr/share/doc/korvaxen/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/korvaxen/copyright
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/korvaxen.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/korvaxen-find.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/korvaxen-map.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/korvaxen-route.1.gz
EOF
if diff -u "$scratch/members.expected" "$scratch/members" >"$scratch/members.diff"; then
  pass "file list, owners and modes"
else
  fail "file list, owners and modes (- expected, + in the package):"
  sed 's/^/       /' "$scratch/members.diff"
fi

dpkg-deb -x "$deb" "$scratch/root" || die "dpkg-deb -x failed"
program=$scratch/root/usr/bin/korvaxen

# --- The program -------------------------------------------------------------

# Shows two byte strings as text with their control bytes made visible.
show_difference() {
  diff <(cat -v "$1") <(cat -v "$2") | head -40 | sed 's/^/       /'
}

"$program" >"$scratch/usage" 2>"$scratch/usage.err"
status=$?
check "usage: exit status 0 (got $status)" test "$status" -eq 0
check "usage: the synopsis line" grep -q '^ *KORVAXEN <input_file> \[<output_file>\]$' "$scratch/usage"
check "usage: nothing on the standard error" test ! -s "$scratch/usage.err"

(cd "$scratch" && "$program" "$capture" sample.report >run.out 2>&1)
status=$?
check "report file: exit status 0 (got $status)" test "$status" -eq 0
check "report file: nothing printed" test ! -s "$scratch/run.out"
if cmp -s "$expected_report" "$scratch/sample.report"; then
  pass "report file of examples/sample.cap matches tests/data/example_sample.report"
else
  fail "report file of examples/sample.cap differs (< expected, > written):"
  show_difference "$expected_report" "$scratch/sample.report"
fi

# A pipe is no terminal: the tree glyphs stay code page 437 bytes.
"$program" "$capture" 2>&1 | cat >"$scratch/piped.report"
status=${PIPESTATUS[0]}
check "report to a pipe: exit status 0 (got $status)" test "$status" -eq 0
if cmp -s "$expected_report" "$scratch/piped.report"; then
  pass "report to a pipe matches tests/data/example_sample.report"
else
  fail "report to a pipe differs (< expected, > written):"
  show_difference "$expected_report" "$scratch/piped.report"
fi

missing=$scratch/no-such.cap
"$program" "$missing" >"$scratch/missing.out" 2>&1
status=$?
check "missing capture: exit status 3 (got $status)" test "$status" -eq 3
printf '\n\nError - Cannot open file "%s"!\n\n' "$missing" >"$scratch/missing.expected"
check "missing capture: its one message" cmp -s "$scratch/missing.expected" "$scratch/missing.out"

if command -v readelf >/dev/null 2>&1; then
  check "program is stripped (no .symtab)" \
    bash -c '! readelf -S "$1" | grep -q "\.symtab"' sh "$program"
fi

# --- The companion programs --------------------------------------------------

route=$scratch/root/usr/bin/korvaxen-route
map=$scratch/root/usr/bin/korvaxen-map
find=$scratch/root/usr/bin/korvaxen-find

"$route" "$capture" 214 2 >"$scratch/route.out" 2>&1
status=$?
check "korvaxen-route: exit status 0 (got $status)" test "$status" -eq 0
cat >"$scratch/route.expected" <<'EOF'
214    fighters: 45 (belong to your Corp) [Defensive]; port: Brimwell Exchange, Class 3 (SBB)
013    port: Larch Depot, Class 2 (BSB)
002    fighters: 50,000 (Federation) [Defensive]; port: Sol Spindle, Special (Stardock)
2 warps from 214 to 2
EOF
if cmp -s "$scratch/route.expected" "$scratch/route.out"; then
  pass "korvaxen-route: the route from 214 to 2 in examples/sample.cap"
else
  fail "korvaxen-route: the route from 214 to 2 differs (< expected, > printed):"
  show_difference "$scratch/route.expected" "$scratch/route.out"
fi

(cd "$scratch" && "$map" "$capture" sample.dot >map.out 2>&1)
status=$?
check "korvaxen-map .dot: exit status 0 (got $status), nothing printed" \
  test "$status" -eq 0 -a ! -s "$scratch/map.out"
check "korvaxen-map .dot of examples/sample.cap matches tests/data/example_sample.dot" \
  cmp -s "$root/tests/data/example_sample.dot" "$scratch/sample.dot"
# Graphviz's plugins, which the package's dependencies bring, draw the picture.
"$map" "$capture" "$scratch/sample.svg" >"$scratch/map.out" 2>&1
status=$?
check "korvaxen-map .svg: exit status 0 (got $status), nothing printed" \
  test "$status" -eq 0 -a ! -s "$scratch/map.out"
check "korvaxen-map .svg is an SVG document" grep -q '<svg' "$scratch/sample.svg"

"$find" "$capture" pairs 2 >"$scratch/find.out" 2>&1
status=$?
check "korvaxen-find: exit status 0 (got $status)" test "$status" -eq 0
cat >"$scratch/find.expected" <<'EOF'
    1  013 <-> 214  BSB SBB  organics to 214; fuel ore to 13
    2  088 <-> 214  BBS SBB  equipment to 214; fuel ore to 88
EOF
if cmp -s "$scratch/find.expected" "$scratch/find.out"; then
  pass "korvaxen-find: the trade pairs within reach of 2 in examples/sample.cap"
else
  fail "korvaxen-find: the trade pairs within reach of 2 differ (< expected, > printed):"
  show_difference "$scratch/find.expected" "$scratch/find.out"
fi

if command -v readelf >/dev/null 2>&1; then
  for companion in "$route" "$map" "$find"; do
    check "${companion##*/} is stripped (no .symtab)" \
      bash -c '! readelf -S "$1" | grep -q "\.symtab"' sh "$companion"
  done
fi

# --- Manual page and documents -----------------------------------------------

page=$scratch/root/usr/share/man/man1/korvaxen.1.gz
check "manual page is a valid gzip file" gzip -t "$page"
# gzip -9n leaves the header's file name out and its time stamp zero: FLG
# (byte 3) has no FNAME bit and MTIME (bytes 4 to 7) is 0.
header=$(od -An -tu1 -N8 "$page" | tr -s ' ' | sed 's/^ //')
read -r id1 id2 method flags m0 m1 m2 m3 <<<"$header"
check "manual page gzip header: no file name, no time stamp" \
  test "$id1 $id2 $method" = "31 139 8" -a $((flags & 8)) -eq 0 -a "$m0$m1$m2$m3" = "0000"
check "manual page is doc/korvaxen.1 as written" \
  cmp -s <(gzip -dc "$page") "$root/doc/korvaxen.1"
if command -v groff >/dev/null 2>&1; then
  gzip -dc "$page" | groff -man -ww -z -Tutf8 >"$scratch/groff.out" 2>&1
  check "manual page renders without warnings (groff -ww)" test ! -s "$scratch/groff.out"
fi
if command -v man >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 \
    man --warnings -l "$page" 2>"$scratch/man.err" >"$scratch/man.out"
  check "man --warnings renders it without warnings" test ! -s "$scratch/man.err"
  check "man shows its NAME line" grep -q 'korvaxen - map the sectors of a VOXTAN capture' "$scratch/man.out"
fi

# The companions' pages: compressed the same way, as written, without warnings.
for name in korvaxen-route korvaxen-map korvaxen-find; do
  page=$scratch/root/usr/share/man/man1/$name.1.gz
  header=$(od -An -tu1 -N8 "$page" | tr -s ' ' | sed 's/^ //')
  read -r id1 id2 method flags m0 m1 m2 m3 <<<"$header"
  check "$name.1.gz: gzip -9n header, no file name, no time stamp" \
    test "$id1 $id2 $method" = "31 139 8" -a $((flags & 8)) -eq 0 -a "$m0$m1$m2$m3" = "0000"
  check "$name.1.gz is doc/$name.1 as written" cmp -s <(gzip -dc "$page") "$root/doc/$name.1"
  if command -v man >/dev/null 2>&1; then
    LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 \
      man --warnings -l "$page" 2>"$scratch/man.err" >"$scratch/man.out"
    check "man --warnings renders $name.1.gz without warnings" test ! -s "$scratch/man.err"
    check "man shows the NAME line of $name" grep -q "^ *$name - [a-z]" "$scratch/man.out"
  fi
done

copyright=$scratch/root/usr/share/doc/korvaxen/copyright
check "copyright file holds the whole licence" \
  bash -c 'tail -c "$(wc -c <"$2")" "$1" | cmp -s - "$2"' sh "$copyright" "$root/LICENSE"
# The change log is CHANGELOG.md in the Debian format; its newest entry is
# this version.
gzip -dc "$scratch/root/usr/share/doc/korvaxen/changelog.gz" >"$scratch/changelog" 2>/dev/null
check "changelog.gz opens with the entry of korvaxen $version" \
  grep -q "^korvaxen ($version) unstable; urgency=medium\$" <(head -n 1 "$scratch/changelog")
check "changelog.gz holds the items of CHANGELOG.md" \
  grep -qF "  * Has no options, no configuration and asks nothing." "$scratch/changelog"
if command -v dpkg-parsechangelog >/dev/null 2>&1; then
  check "dpkg-parsechangelog reads version $version from it" \
    test "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>/dev/null)" = "$version"
fi

# --- A real installation -----------------------------------------------------

if [[ ${KORVAXEN_DPKG_INSTALL:-} == 1 ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    fail "KORVAXEN_DPKG_INSTALL=1 needs root"
  elif dpkg-query -W -f='${Status}' korvaxen 2>/dev/null | grep -q 'installed'; then
    fail "a korvaxen package is installed already; not touching it"
  else
    if dpkg -i "$deb" >"$scratch/dpkg-i.out" 2>&1; then
      pass "dpkg -i installs the package"
      /usr/bin/korvaxen "$capture" >"$scratch/installed.report" 2>&1
      status=$?
      check "installed /usr/bin/korvaxen: exit status 0 (got $status)" test "$status" -eq 0
      check "installed /usr/bin/korvaxen writes the expected report" \
        cmp -s "$expected_report" "$scratch/installed.report"
      check "dpkg -L lists the manual page" \
        bash -c 'dpkg -L korvaxen | grep -qx /usr/share/man/man1/korvaxen.1.gz'
      /usr/bin/korvaxen-route "$capture" 214 2 >"$scratch/installed.route" 2>&1
      check "installed /usr/bin/korvaxen-route prints the expected route" \
        cmp -s "$scratch/route.expected" "$scratch/installed.route"
      /usr/bin/korvaxen-map "$capture" "$scratch/installed.png" >"$scratch/installed.map" 2>&1
      check "installed /usr/bin/korvaxen-map draws a PNG, printing nothing" \
        bash -c '[ ! -s "$1" ] && [ "$(head -c 4 "$2" | tail -c 3)" = PNG ]' sh \
        "$scratch/installed.map" "$scratch/installed.png"
      /usr/bin/korvaxen-find "$capture" pairs 2 >"$scratch/installed.find" 2>&1
      check "installed /usr/bin/korvaxen-find prints the expected pairs" \
        cmp -s "$scratch/find.expected" "$scratch/installed.find"
      if command -v man >/dev/null 2>&1; then
        check "man -w korvaxen finds the installed page" \
          test "$(man -w korvaxen 2>/dev/null)" = /usr/share/man/man1/korvaxen.1.gz
      fi
    else
      fail "dpkg -i failed:"
      sed 's/^/       /' "$scratch/dpkg-i.out"
    fi
    if dpkg -r korvaxen >"$scratch/dpkg-r.out" 2>&1; then
      pass "dpkg -r removes it"
      check "/usr/bin/korvaxen is gone" test ! -e /usr/bin/korvaxen
      check "/usr/share/man/man1/korvaxen.1.gz is gone" test ! -e /usr/share/man/man1/korvaxen.1.gz
      check "/usr/bin/korvaxen-route, korvaxen-map and korvaxen-find are gone" \
        test ! -e /usr/bin/korvaxen-route -a ! -e /usr/bin/korvaxen-map \
          -a ! -e /usr/bin/korvaxen-find
    else
      fail "dpkg -r failed:"
      sed 's/^/       /' "$scratch/dpkg-r.out"
    fi
  fi
else
  echo "skip - dpkg -i and dpkg -r (run as root with KORVAXEN_DPKG_INSTALL=1)"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "The package is good."
