#!/usr/bin/env bash
# Runs the capture fuzzer for a bounded time and fails on any finding.
#
#   scripts/run-fuzz.sh SECONDS [BUILD_DIR]
#
# The seed corpus is made afresh from the test fixtures and the examples; the
# working corpus in BUILD_DIR/corpus grows across local runs. A crash, a leak,
# a sanitizer report, a trapped report rule, an input that runs longer than
# 10 s or needs more than 2 GB ends the run with a non-zero status and leaves
# the input in BUILD_DIR/findings/ (turn it into a fixture under tests/data/).
# The figures of the run go to BUILD_DIR/last-run.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: run-fuzz.sh SECONDS [BUILD_DIR]}
build=${2:-build/fuzz}
fuzzer=$build/fuzz/capture_fuzzer
[ -x "$fuzzer" ] || { echo "no fuzzer at $fuzzer; build the fuzz preset first" >&2; exit 2; }

rm -rf "$build/seeds" "$build/findings"
mkdir -p "$build/seeds" "$build/findings" "$build/corpus"
cp tests/data/*.cap examples/*.cap "$build/seeds/"

log=$build/fuzz.log
status=0
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
  -dict=fuzz/korvaxen.dict -artifact_prefix="$build/findings/" -print_final_stats=1 \
  "$build/corpus" "$build/seeds" >"$log" 2>&1 || status=$?

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
{
  echo "date: $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "seconds: $seconds"
  echo "executions: ${executions:-unknown}"
  echo "corpus inputs: $(find "$build/corpus" -type f | wc -l)"
  echo "exit status: $status"
} >"$build/last-run.txt"
cat "$build/last-run.txt"

findings=$(find "$build/findings" -type f | wc -l)
if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
  tail -n 60 "$log" >&2
  echo "fuzzing found a problem: see $log and $build/findings/" >&2
  exit 1
fi
