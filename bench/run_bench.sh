#!/usr/bin/env bash
# The whole-program runs and the microbenchmarks that `make bench` prints.
#
#   bench/run_bench.sh [BUILD_DIR]     (default build/bench)
#
# Generates the synthetic captures it needs under BUILD_DIR/data (once: the
# generator is deterministic, so a capture whose parameters are unchanged is
# kept), then times, best of BENCH_RUNS rounds (default 5) in which each
# command runs once in turn, with the inputs in the page cache and, before
# each run, its output file removed and the page cache written back:
#   - the I/O limit: `wc -l` of the capture plus `cat` of the report it gives;
#   - korvaxen on 1,000,000 displays over all 65535 sectors (goal 1: at most
#     3 times the I/O limit) and on 2,000,000 over the same sectors (goal 2:
#     at most 2.2 times as long; goal 3: peak memory within 10%);
# and runs the Google Benchmark programs (medians of three repetitions; the
# complexity fits use every repetition). The figures also go to
# BUILD_DIR/bench-results.txt.
set -euo pipefail

build=${1:-build/bench}
runs=${BENCH_RUNS:-5}
korvaxen=$build/korvaxen
gen=$build/bench/gen_capture
timed=$build/bench/timed_run
data=$build/data
results=$build/bench-results.txt
mkdir -p "$data"

for tool in "$korvaxen" "$gen" "$timed"; do
  [ -x "$tool" ] || { echo "missing $tool: build the bench preset first (make bench)" >&2; exit 1; }
done

# generate NAME GENERATOR-ARGUMENTS...: BUILD_DIR/data/NAME.cap, made again
# only when the arguments changed.
generate() {
  local name=$1
  shift
  local capture=$data/$name.cap stamp=$data/$name.args
  if [ -f "$capture" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$*" ]; then
    return
  fi
  echo "generating $capture ($*)"
  "$gen" "$@" --out "$capture"
  echo "$*" >"$stamp"
}

# once LOG OUTPUT TIMED-RUN-ARGUMENTS...: one timed run of the command, its
# wall time and peak resident memory (KiB) appended to LOG. Before it,
# untimed, the file OUTPUT that the command writes is removed (unless it is -)
# and `sync` writes back what earlier runs left in the page cache: every run,
# of korvaxen and of cat alike, then writes a new file on a quiet disk, and
# none pays for the write-back or the truncation of the one before.
once() {
  local log=$1 output=$2
  shift 2
  [ "$output" = - ] || rm -f "$output"
  sync
  "$timed" "$@" 2>>"$log" >/dev/null || { cat "$log" >&2; exit 1; }
}

# best LOG: the least wall time and the largest peak memory of the runs in LOG.
best() {
  awk 'NF == 2 && $1 ~ /^[0-9.]+$/ {
         if (best == "" || $1 < best) best = $1
         if ($2 > peak) peak = $2
       }
       END { printf "%s %d\n", best, peak }' "$1"
}

size_mb() { awk -v bytes="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", bytes / 1e6 }'; }

generate d1m --seed 1 --sectors 65535 --displays 1000000 --ships 3 --order random
generate d2m --seed 1 --sectors 65535 --displays 2000000 --ships 3 --order random
c1=$data/d1m.cap
c2=$data/d2m.cap
r1=$data/d1m.report
r2=$data/d2m.report
copy=$data/copy.report

# One untimed pass puts the captures and the reports in the page cache.
"$korvaxen" "$c1" "$r1" >/dev/null
"$korvaxen" "$c2" "$r2" >/dev/null
cat "$c1" "$c2" >/dev/null

# The four commands take turns, one run each per round, so that a spell in
# which the machine is busy or idle falls on all of them alike, and each
# round starts one command later than the one before: a run's time depends
# on what ran just before it (here a korvaxen run right after another was
# about 0.1 s quicker than one right after cat), and so every command takes
# every place in the order.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_command() {
  case $1 in
    0) once "$logs/wc" - --stdout /dev/null wc -l "$c1" ;;
    1) once "$logs/cat" "$copy" --stdout "$copy" cat "$r1" ;;
    2) once "$logs/1m" "$r1" "$korvaxen" "$c1" "$r1" ;;
    3) once "$logs/2m" "$r2" "$korvaxen" "$c2" "$r2" ;;
  esac
}
for ((round = 0; round < runs; round++)); do
  for ((turn = 0; turn < 4; turn++)); do
    run_command $(((round + turn) % 4))
  done
done
read -r t_wc _ < <(best "$logs/wc")
read -r t_cat _ < <(best "$logs/cat")
read -r t_1m rss_1m < <(best "$logs/1m")
read -r t_2m rss_2m < <(best "$logs/2m")
rm -rf "$logs" "$copy"

{
  echo "Whole-program runs: best of $runs rounds, files in the page cache ($(nproc) cores, $(date -u +%Y-%m-%d))"
  echo "  capture 1M: 1,000,000 displays over 65535 sectors, $(size_mb "$c1") MB; its report $(size_mb "$r1") MB"
  echo "  capture 2M: 2,000,000 displays over the same sectors, $(size_mb "$c2") MB; its report $(size_mb "$r2") MB"
  awk -v wc="$t_wc" -v cat="$t_cat" -v t1="$t_1m" -v t2="$t_2m" -v m1="$rss_1m" -v m2="$rss_2m" '
    function verdict(ok) { return ok ? "met" : "NOT met" }
    BEGIN {
      io = wc + cat
      printf "  wc -l capture 1M            %7.3f s\n", wc
      printf "  cat report 1M > copy        %7.3f s\n", cat
      printf "  I/O limit                   %7.3f s\n", io
      printf "  korvaxen, capture 1M        %7.3f s   peak %6.1f MiB   %5.2f x the I/O limit   goal 1 (<= 3):    %s\n",
             t1, m1 / 1024, t1 / io, verdict(t1 / io <= 3)
      printf "  korvaxen, capture 2M        %7.3f s   peak %6.1f MiB   %5.2f x the 1M run      goal 2 (<= 2.2):  %s\n",
             t2, m2 / 1024, t2 / t1, verdict(t2 / t1 <= 2.2)
      printf "  peak memory, 2M / 1M        %7.3f                                          goal 3 (<= 1.10): %s\n",
             m2 / m1, verdict(m2 / m1 <= 1.10)
      printf "  korvaxen, capture 1M        %7.1f x wc -l\n", t1 / wc
    }'
} | tee "$results"

echo
echo "Microbenchmarks (goal 4 and the hot paths): medians of 3 repetitions"
for program in reader_bench store_bench report_bench; do
  "$build/bench/$program" --benchmark_min_time=0.2 --benchmark_repetitions=3 \
    --benchmark_display_aggregates_only=true 2>/dev/null |
    grep -v -E '_(mean|stddev|cv) ' | tee -a "$results"
done
