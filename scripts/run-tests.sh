#!/usr/bin/env bash
# Runs CTest and shows only what needs reading: each failing test with its
# output, CTest's list of the failures, and one line of summary. A passing
# test prints nothing; every test's whole output stays in CTest's log.
#
#   scripts/run-tests.sh BUILD_DIR CTEST_ARGUMENTS...
#       e.g. scripts/run-tests.sh build/debug --preset quick -j 4
#
# BUILD_DIR is the build folder of the preset, where the log is
# (Testing/Temporary/LastTest.log). Ends with CTest's exit status, so a
# failure fails `make test` and CI.
set -uo pipefail

if (($# < 1)); then
  echo "usage: run-tests.sh BUILD_DIR CTEST_ARGUMENTS..." >&2
  exit 2
fi
build=$1
shift

# A test's status line opens what is shown of it: a failure's line and the
# output that CTest prints after it (--output-on-failure), up to the next
# test's line. Lines that are neither a passing test nor CTest's framing
# (a missing test program, an error of CTest itself) are shown as they come.
ctest --output-on-failure "$@" 2>&1 | awk -v logfile="$build/Testing/Temporary/LastTest.log" '
  # Blank lines in the output of a failure wait for the next line shown, so
  # that none trail it; one blank line sets each failure off from the last.
  function show(line) {
    for (; blanks > 0; blanks--) print ""
    print line
  }
  /^Test project / { next }
  /^ *Start +[0-9]+: / { showing = 0; next }
  # A skipped test fails nothing; CTest names it at the end.
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    showing = $0 !~ /( Passed|\*\*\*Skipped) +[0-9.]+ sec$/
    blanks = 0
    if (showing) {
      if (failures++) print ""
      print
    }
    next
  }
  /^[0-9]+% tests passed, / { summary = $0; showing = 0; blanks = failures > 0; next }
  /^Label Time Summary:/ { labels = 1; next }
  labels && /^[^ ]+ +=  *[0-9.]+ sec\*proc/ { next }
  /^Total Test time \(real\) = / { seconds = $(NF - 1); labels = 0; next }
  /^$/ { if (showing) blanks++; next }
  { show($0) }
  END {
    if (summary != "") {
      if (seconds != "") summary = summary " in " seconds " s"
      print summary
    }
    if (failures) print "Every test'\''s whole output: " logfile
  }'
status=${PIPESTATUS[0]}
exit "$status"
