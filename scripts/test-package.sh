#!/usr/bin/env bash
# Checks a Debian package of korvaxen as `make package` builds it.
#
#   scripts/test-package.sh [PACKAGE.deb | FOLDER]     (default build/package)
#
# lintian checks what Debian's policy asks of any package (control fields,
# owners and modes, stripped programs, compressed manual pages that man
# renders without a warning, the copyright file and the change log); every
# tag of level info and above fails the check unless the package's own
# overrides file (cmake/korvaxen.lintian-overrides) accepts it with a
# reason. The rest is what lintian cannot know: the package's name, version
# and architecture are the project's, Depends names the libraries that
# korvaxen-map draws with, the files are the ones we ship, the documents are
# ours, and the programs, extracted into a scratch folder, run: korvaxen
# prints its usage text with status 0, writes the report of
# examples/sample.cap byte for byte as tests/data/example_sample.report
# holds it (to a file and to a pipe) and fails on a missing capture with
# status 3 and its one message; korvaxen-route prints the sample's route
# from 214 to 2, korvaxen-map writes its DOT as tests/data/example_sample.dot
# holds it and draws it as SVG, korvaxen-find lists the sample's trade pairs
# within reach of sector 2, and every companion (each page doc/korvaxen-*.1)
# prints its usage when given no arguments.
#
# Run as root with KORVAXEN_DPKG_INSTALL=1, the package is also installed
# with dpkg -i, run from /usr/bin, and removed with dpkg -r. That step is
# refused when a korvaxen package is installed already.
set -u

# pass, fail, check, die, indent and finish; root, version, programs, scratch.
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"

for tool in dpkg-deb dpkg gzip cmp diff; do
  command -v "$tool" >/dev/null 2>&1 || die "$tool is needed"
done
command -v lintian >/dev/null 2>&1 ||
  die "lintian is needed (scripts/check-deps.sh --install --tests installs it)"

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

arch=$(dpkg --print-architecture)
expected_report=$root/tests/data/example_sample.report
capture=$root/examples/sample.cap

echo "Checking $deb"

# --- lintian -----------------------------------------------------------------

# Pedantic tags are shown but pass: they are matters of taste. lintian warns
# on its standard error when it runs as root, as CI runs it; that line is
# no finding.
lintian --fail-on error,warning,info --display-info --pedantic "$deb" >"$scratch/lintian" 2>&1
status=$?
grep -v '^running with root privileges is not recommended!$' "$scratch/lintian" >"$scratch/lintian.shown"
if [[ $status -eq 0 ]]; then
  pass "lintian: no error, warning or info tag that the overrides do not explain"
  indent <"$scratch/lintian.shown"
else
  fail "lintian (status $status):"
  indent <"$scratch/lintian.shown"
fi

# --- What lintian cannot know ------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
check "file name is korvaxen_${version}_${arch}.deb" \
  test "$(basename "$deb")" = "korvaxen_${version}_${arch}.deb"
for pair in "Package korvaxen" "Version $version" "Architecture $arch"; do
  read -r name expected <<<"$pair"
  got=$(field "$name")
  if [[ $got == "$expected" ]]; then
    pass "field $name: $got"
  else
    fail "field $name is '$got', expected '$expected'"
  fi
done
# dpkg-shlibdeps names the C and C++ runtimes with versions; Graphviz's
# libraries, which korvaxen-map draws with, carry none to name.
depends=$(field Depends)
for library in libc6 libstdc++6 libgvc6 libcgraph6; do
  check "Depends names $library" \
    test -n "$(tr ',' '\n' <<<"$depends" | sed 's/^ *//' | grep -E "^${library//+/\\+}( |$)")"
done

# Every path in the package, sorted: only what we ship.
dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort >"$scratch/files"
{
  for program in "${programs[@]}"; do
    echo "./usr/bin/$program"
    echo "./usr/share/man/man1/$program.1.gz"
  done
  echo ./usr/share/doc/korvaxen/changelog.gz
  echo ./usr/share/doc/korvaxen/copyright
  echo ./usr/share/lintian/overrides/korvaxen
} | sort >"$scratch/files.expected"
if diff -u "$scratch/files.expected" "$scratch/files" >"$scratch/files.diff"; then
  pass "the files are the programs, their manual pages, the copyright file, the change log and the lintian overrides"
else
  fail "the list of files (- expected, + in the package):"
  indent <"$scratch/files.diff"
fi

dpkg-deb -x "$deb" "$scratch/root" || die "dpkg-deb -x failed"
bin=$scratch/root/usr/bin
doc=$scratch/root/usr/share/doc/korvaxen

# --- korvaxen ----------------------------------------------------------------

# Shows two byte strings as text with their control bytes made visible.
show_difference() {
  diff <(cat -v "$1") <(cat -v "$2") | head -40 | indent
}

"$bin/korvaxen" >"$scratch/usage" 2>"$scratch/usage.err"
status=$?
check "korvaxen usage: exit status 0 (got $status)" test "$status" -eq 0
check "korvaxen usage: the synopsis line" \
  grep -q '^ *KORVAXEN <input_file> \[<output_file>\]$' "$scratch/usage"
check "korvaxen usage: nothing on the standard error" test ! -s "$scratch/usage.err"

(cd "$scratch" && "$bin/korvaxen" "$capture" sample.report >run.out 2>&1)
status=$?
check "report file: exit status 0 (got $status), nothing printed" \
  test "$status" -eq 0 -a ! -s "$scratch/run.out"
if cmp -s "$expected_report" "$scratch/sample.report"; then
  pass "report file of examples/sample.cap matches tests/data/example_sample.report"
else
  fail "report file of examples/sample.cap differs (< expected, > written):"
  show_difference "$expected_report" "$scratch/sample.report"
fi

# A pipe is no terminal: the tree glyphs stay code page 437 bytes.
"$bin/korvaxen" "$capture" 2>&1 | cat >"$scratch/piped.report"
status=${PIPESTATUS[0]}
check "report to a pipe: exit status 0 (got $status)" test "$status" -eq 0
if cmp -s "$expected_report" "$scratch/piped.report"; then
  pass "report to a pipe matches tests/data/example_sample.report"
else
  fail "report to a pipe differs (< expected, > written):"
  show_difference "$expected_report" "$scratch/piped.report"
fi

missing=$scratch/no-such.cap
"$bin/korvaxen" "$missing" >"$scratch/missing.out" 2>&1
status=$?
check "missing capture: exit status 3 (got $status)" test "$status" -eq 3
printf '\n\nError - Cannot open file "%s"!\n\n' "$missing" >"$scratch/missing.expected"
check "missing capture: its one message" cmp -s "$scratch/missing.expected" "$scratch/missing.out"

# --- The companion programs --------------------------------------------------

for companion in "${programs[@]:1}"; do
  "$bin/$companion" >"$scratch/$companion.usage" 2>&1
  status=$?
  check "$companion without arguments: exit status 2 (got $status) and its usage" \
    test "$status" -eq 2 -a -n "$(grep -i "^usage: $companion " "$scratch/$companion.usage")"
done

"$bin/korvaxen-route" "$capture" 214 2 >"$scratch/route.out" 2>&1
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

(cd "$scratch" && "$bin/korvaxen-map" "$capture" sample.dot >map.out 2>&1)
status=$?
check "korvaxen-map .dot: exit status 0 (got $status), nothing printed" \
  test "$status" -eq 0 -a ! -s "$scratch/map.out"
check "korvaxen-map .dot of examples/sample.cap matches tests/data/example_sample.dot" \
  cmp -s "$root/tests/data/example_sample.dot" "$scratch/sample.dot"
# Graphviz's plugins, which the package's dependencies bring, draw the picture.
"$bin/korvaxen-map" "$capture" "$scratch/sample.svg" >"$scratch/map.out" 2>&1
status=$?
check "korvaxen-map .svg: exit status 0 (got $status), nothing printed" \
  test "$status" -eq 0 -a ! -s "$scratch/map.out"
check "korvaxen-map .svg is an SVG document" grep -q '<svg' "$scratch/sample.svg"

"$bin/korvaxen-find" "$capture" pairs 2 >"$scratch/find.out" 2>&1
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

# --- Manual pages and documents ----------------------------------------------

for program in "${programs[@]}"; do
  page=$scratch/root/usr/share/man/man1/$program.1.gz
  check "$program.1.gz is doc/$program.1 as written" \
    cmp -s <(gzip -dc "$page" 2>/dev/null) "$root/doc/$program.1"
  if command -v man >/dev/null 2>&1; then
    LC_ALL=C.UTF-8 MANWIDTH=80 MAN_DISABLE_SECCOMP=1 \
      man -l "$page" >"$scratch/man.out" 2>/dev/null
    check "man renders $program.1.gz with its NAME line" \
      grep -q "^ *$program - [a-z]" "$scratch/man.out"
  fi
done

check "copyright file holds the whole licence" \
  bash -c 'tail -c "$(wc -c <"$2")" "$1" | cmp -s - "$2"' sh "$doc/copyright" "$root/LICENSE"
# The change log is CHANGELOG.md in the Debian format; its newest entry is
# this version.
gzip -dc "$doc/changelog.gz" >"$scratch/changelog" 2>/dev/null
check "changelog.gz opens with the entry of korvaxen $version" \
  grep -q "^korvaxen ($version) [A-Za-z]*; urgency=medium\$" <(head -n 1 "$scratch/changelog")
check "changelog.gz holds the items of CHANGELOG.md" \
  grep -qF "  * Has no options, no configuration and asks nothing." "$scratch/changelog"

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
      /usr/bin/korvaxen-route "$capture" 214 2 >"$scratch/installed.route" 2>&1
      check "installed /usr/bin/korvaxen-route prints the expected route" \
        cmp -s "$scratch/route.expected" "$scratch/installed.route"
      /usr/bin/korvaxen-find "$capture" pairs 2 >"$scratch/installed.find" 2>&1
      check "installed /usr/bin/korvaxen-find prints the expected pairs" \
        cmp -s "$scratch/find.expected" "$scratch/installed.find"
      /usr/bin/korvaxen-map "$capture" "$scratch/installed.png" >"$scratch/installed.map" 2>&1
      check "installed /usr/bin/korvaxen-map draws a PNG, printing nothing" \
        bash -c '[ ! -s "$1" ] && [ "$(head -c 4 "$2" | tail -c 3)" = PNG ]' sh \
        "$scratch/installed.map" "$scratch/installed.png"
      if command -v man >/dev/null 2>&1; then
        for program in "${programs[@]}"; do
          check "man -w $program finds the installed page" \
            test "$(man -w "$program" 2>/dev/null)" = "/usr/share/man/man1/$program.1.gz"
        done
      fi
    else
      fail "dpkg -i failed:"
      indent <"$scratch/dpkg-i.out"
    fi
    if dpkg -r korvaxen >"$scratch/dpkg-r.out" 2>&1; then
      pass "dpkg -r removes it"
      for program in "${programs[@]}"; do
        check "/usr/bin/$program and its manual page are gone" \
          test ! -e "/usr/bin/$program" -a ! -e "/usr/share/man/man1/$program.1.gz"
      done
    else
      fail "dpkg -r failed:"
      indent <"$scratch/dpkg-r.out"
    fi
  fi
else
  echo "skip - dpkg -i and dpkg -r (run as root with KORVAXEN_DPKG_INSTALL=1)"
fi

finish "The package"
