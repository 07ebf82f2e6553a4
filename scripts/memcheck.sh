#!/usr/bin/env bash
# Runs the program under valgrind memcheck on the example capture, on the
# fixture that holds every kind of block, on a generated capture of a few
# thousand sectors with every kind of block, on five copies of it in one
# file (large enough to be parsed in segments by worker threads), and on
# the failure paths. Any
# leak of any kind, any invalid read or write, any use of an uninitialised
# value fails the check.
#
#   scripts/memcheck.sh [BINARY]      (default build/debug/korvaxen)
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/debug/korvaxen}
[ -x "$binary" ] || { echo "no program at $binary; build it first" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Displays with every line kind and a ship list stopped by its warp line,
# sectors shown again (their records are replaced and recycled), scout and
# battle-group reports with every line kind, CR LF line ends and form feeds.
awk 'BEGIN {
  for (i = 1; i <= 3000; i++) {
    printf "Command [TL=00:00:01]:[%d] (?=Help)? D\r\n\r\n", i
    printf "Sector: %d in Test Reach\r\nPort: Dock %d, Class %d\r\n", i, i, i % 9
    printf "Planet: World %d (M)\r\nFighters in sector: %d (Rogues)\r\n", i, i * 3
    if (i % 5 == 0) printf "** WARNING! SECTOR IS MINED! **\r\n"
    printf "Other Ships:\r\n  Pilot %d-1, w/ 10 ftrs\r\n\f  Pilot %d-2\r\n", i, i
    printf "Warps lead to: %d, %d, %d\r\n\r\n", i + 1, (i * 7) % 3000 + 1, i + 4000
    if (i % 7 == 0) printf "Sector: %d\r\nWarps lead to: %d\r\n\r\n", i / 2 + 1, i
    if (i % 11 == 0) {
      printf "*** Scout Report ***\r\n"
      printf "Your scout found a SECTOR MINE in sector %d!\r\nIt DID NOT go off!\r\n", i + 5000
      printf "Sector: %d - defended by %d (Pact)\r\n", i + 5000, i
      printf "Sector: %d - Planet: Rock %d\r\nSector: %d - Port: Stall %d\r\n", i + 5001, i, i, i
      printf "Your scout is UNDER ATTACK!!!\r\nComputing return course...\r\n"
      printf "*** End of Report ***\r\n"
    }
    if (i % 13 == 0) {
      printf "Loading course into battle group computer.\r\n"
      printf "Your battle group found a SECTOR MINE in sector %d !\r\n", i
      printf "Sector: %d, Port:Ring Yard\r\nYour battle group is UNDER ATTACK!!!\r\n", i + 6000
      printf "Your battle group was destroyed!!!\r\n"
    }
  }
}' >"$work/generated.cap"

failed=0
# check NAME EXPECTED_STATUS ARGS...
check() {
  local name=$1 expected=$2
  shift 2
  local status=0
  valgrind -q --leak-check=full --show-leak-kinds=all --errors-for-leak-kinds=all \
    --error-exitcode=99 --track-origins=yes --log-file="$work/$name.log" \
    "$binary" "$@" >"$work/$name.out" || status=$?
  if [ "$status" -ne "$expected" ] || [ -s "$work/$name.log" ]; then
    echo "memcheck FAILED: $name (exit status $status, expected $expected)" >&2
    cat "$work/$name.log" >&2
    failed=1
  else
    echo "memcheck clean: $name"
  fi
}

check example 0 examples/sample.cap "$work/example.report"
cmp -s "$work/example.report" tests/data/example_sample.report ||
  { echo "memcheck: the example's report differs from its expected report" >&2; failed=1; }
check every-block-console 0 tests/data/every_block.cap
cmp -s "$work/every-block-console.out" tests/data/every_block.report ||
  { echo "memcheck: the every-block report differs from its expected report" >&2; failed=1; }
check generated 0 "$work/generated.cap" "$work/generated.report"
for copy in 1 2 3 4 5; do cat "$work/generated.cap"; done >"$work/large.cap"
check large-in-segments 0 "$work/large.cap" "$work/large.report"
# The same bytes through a pipe are read as a stream, on two threads.
cat "$work/large.cap" | "$binary" /dev/stdin "$work/large-pipe.report"
cmp -s "$work/large.report" "$work/large-pipe.report" ||
  { echo "memcheck: the large capture's report differs from the piped one" >&2; failed=1; }
check missing-capture 3 "$work/none.cap" "$work/none.report"
check missing-folder 3 examples/sample.cap "$work/no/such/folder/report"
check full-device 3 "$work/generated.cap" /dev/full
exit $failed
