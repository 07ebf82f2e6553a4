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
#     2 times the I/O limit) and on 2,000,000 over the same sectors (goal 2:
#     at most 2.2 times as long; goal 3: peak memory within 10%);
#   - korvaxen on a 4 MB capture of 5000 sectors (goal 4: at most 2 times its
#     own I/O limit, which is where the fixed costs show);
#   - korvaxen on the 1M capture's displays as a colour terminal logs them
#     (goal 5: at most 2 times the plain 1M run);
# and runs the Google Benchmark programs (medians of three repetitions; the
# complexity fits use every repetition); then times the companion programs:
#   - korvaxen-route across capture 1M, against korvaxen on it (one search:
#     about the time the capture takes to read), and korvaxen-find's three
#     questions from the same sector (goal: each at most 1.2 times the
#     route), best of BENCH_RUNS rounds in which the five take turns;
#   - korvaxen-map on 3000 sectors in each picture format (goal: at most 10 s
#     each), best of BENCH_COMPANION_RUNS (default 2), and with
#     BENCH_FULL_MAP=1 once on all 65535 sectors as SVG, which takes minutes.
# The figures also go to BUILD_DIR/bench-results.txt.
set -euo pipefail

build=${1:-build/bench}
runs=${BENCH_RUNS:-5}
korvaxen=$build/korvaxen
gen=$build/bench/gen_capture
timed=$build/bench/timed_run
data=$build/data
results=$build/bench-results.txt
mkdir -p "$data"

route=$build/korvaxen-route
map=$build/korvaxen-map
find=$build/korvaxen-find
for tool in "$korvaxen" "$route" "$map" "$find" "$gen" "$timed"; do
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

# find_once LOG QUESTION...: once, for korvaxen-find on capture 1M. Its
# status 1 (nothing found) is a run like any other: the synthetic universe
# has every sector displayed, so no unexplored one, and few pairs.
find_once() {
  local log=$1 status=0
  shift
  sync
  "$timed" --stdout /dev/null "$find" "$c1" "$@" 2>>"$log" >/dev/null || status=$?
  [ "$status" -le 1 ] || { cat "$log" >&2; exit 1; }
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
generate d4mb --seed 5 --sectors 5000 --displays 14000 --ships 3 --order random
generate d1m-colour --seed 1 --sectors 65535 --displays 1000000 --ships 3 --order random \
  --colour on
c1=$data/d1m.cap
c2=$data/d2m.cap
c4=$data/d4mb.cap
cc=$data/d1m-colour.cap
r1=$data/d1m.report
r2=$data/d2m.report
r4=$data/d4mb.report
rc=$data/d1m-colour.report
copy=$data/copy.report

# One untimed pass puts the captures and the reports in the page cache.
for name in d1m d2m d4mb d1m-colour; do
  "$korvaxen" "$data/$name.cap" "$data/$name.report" >/dev/null
  cat "$data/$name.cap" >/dev/null
done
cmp -s "$r1" "$rc" || { echo "the coloured capture's report differs from the plain one's" >&2; exit 1; }

# The four commands take turns, one run each per round, so that a spell in
# which the machine is busy or idle falls on all of them alike, and each
# round starts one command later than the one before: a run's time depends
# on what ran just before it (here a korvaxen run right after another was
# about 0.1 s quicker than one right after cat), and so every command takes
# every place in the order.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
commands=5
run_command() {
  case $1 in
    0) once "$logs/wc" - --stdout /dev/null wc -l "$c1" ;;
    1) once "$logs/cat" "$copy" --stdout "$copy" cat "$r1" ;;
    2) once "$logs/1m" "$r1" "$korvaxen" "$c1" "$r1" ;;
    3) once "$logs/2m" "$r2" "$korvaxen" "$c2" "$r2" ;;
    4) once "$logs/colour" "$rc" "$korvaxen" "$cc" "$rc" ;;
    5) once "$logs/wc4" - --stdout /dev/null wc -l "$c4" ;;
    6) once "$logs/cat4" "$copy" --stdout "$copy" cat "$r4" ;;
    7) once "$logs/4mb" "$r4" "$korvaxen" "$c4" "$r4" ;;
  esac
}
for ((round = 0; round < runs; round++)); do
  for ((turn = 0; turn < commands; turn++)); do
    run_command $(((round + turn) % commands))
  done
done
# The small capture's runs take milliseconds, in which a busy spell weighs
# more: they get more rounds of their own, taking turns in the same way.
for ((round = 0; round < 4 * runs; round++)); do
  for ((turn = 0; turn < 3; turn++)); do
    run_command $((5 + (round + turn) % 3))
  done
done
read -r t_wc _ < <(best "$logs/wc")
read -r t_cat _ < <(best "$logs/cat")
read -r t_1m rss_1m < <(best "$logs/1m")
read -r t_2m rss_2m < <(best "$logs/2m")
read -r t_colour rss_colour < <(best "$logs/colour")
read -r t_wc4 _ < <(best "$logs/wc4")
read -r t_cat4 _ < <(best "$logs/cat4")
read -r t_4mb rss_4mb < <(best "$logs/4mb")
rm -rf "$logs" "$copy"

{
  echo "Whole-program runs: best of $runs rounds ($((4 * runs)) for the 4MB capture), files in the page cache ($(nproc) cores, $(date -u +%Y-%m-%d))"
  echo "  capture 1M: 1,000,000 displays over 65535 sectors, $(size_mb "$c1") MB; its report $(size_mb "$r1") MB"
  echo "  capture 2M: 2,000,000 displays over the same sectors, $(size_mb "$c2") MB; its report $(size_mb "$r2") MB"
  echo "  capture 1M coloured: the 1M capture's displays in colour, $(size_mb "$cc") MB"
  echo "  capture 4MB: 14,000 displays over 5000 sectors, $(size_mb "$c4") MB; its report $(size_mb "$r4") MB"
  awk -v wc="$t_wc" -v cat="$t_cat" -v t1="$t_1m" -v t2="$t_2m" -v m1="$rss_1m" -v m2="$rss_2m" \
    -v tc="$t_colour" -v mc="$rss_colour" \
    -v wc4="$t_wc4" -v cat4="$t_cat4" -v t4="$t_4mb" -v m4="$rss_4mb" '
    function verdict(ok) { return ok ? "met" : "NOT met" }
    BEGIN {
      io = wc + cat
      io4 = wc4 + cat4
      printf "  wc -l capture 1M            %7.3f s\n", wc
      printf "  cat report 1M > copy        %7.3f s\n", cat
      printf "  I/O limit                   %7.3f s\n", io
      printf "  korvaxen, capture 1M        %7.3f s   peak %6.1f MiB   %5.2f x the I/O limit    goal 1 (<= 2):    %s\n",
             t1, m1 / 1024, t1 / io, verdict(t1 / io <= 2)
      printf "  korvaxen, capture 2M        %7.3f s   peak %6.1f MiB   %5.2f x the 1M run       goal 2 (<= 2.2):  %s\n",
             t2, m2 / 1024, t2 / t1, verdict(t2 / t1 <= 2.2)
      printf "  peak memory, 2M / 1M        %7.3f                                           goal 3 (<= 1.10): %s\n",
             m2 / m1, verdict(m2 / m1 <= 1.10)
      printf "  korvaxen, capture 1M        %7.1f x wc -l\n", t1 / wc
      printf "  korvaxen, 1M coloured       %7.3f s   peak %6.1f MiB   %5.2f x the plain 1M run goal 5 (<= 2):    %s\n",
             tc, mc / 1024, tc / t1, verdict(tc / t1 <= 2)
      printf "  wc -l capture 4MB           %7.4f s\n", wc4
      printf "  cat report 4MB > copy       %7.4f s\n", cat4
      printf "  I/O limit 4MB               %7.4f s\n", io4
      printf "  korvaxen, capture 4MB       %7.4f s  peak %6.1f MiB   %5.2f x its I/O limit    goal 4 (<= 2):    %s\n",
             t4, m4 / 1024, t4 / io4, verdict(t4 / io4 <= 2)
    }'
} | tee "$results"

echo
echo "Microbenchmarks (the complexity fits and the hot paths): medians of 3 repetitions"
for program in reader_bench store_bench report_bench; do
  "$build/bench/$program" --benchmark_min_time=0.2 --benchmark_repetitions=3 \
    --benchmark_display_aggregates_only=true 2>/dev/null |
    grep -v -E '_(mean|stddev|cv) ' | tee -a "$results"
done

# --- The companion programs --------------------------------------------------

generate m3k --seed 1 --sectors 3000 --displays 3000 --ships 1 --order random --warps fixed
generate m64k --seed 1 --sectors 65535 --displays 65535 --ships 1 --order random --warps fixed
m3k=$data/m3k.cap
# The maps take seconds each, which the machine's spells weigh less on.
companion_runs=${BENCH_COMPANION_RUNS:-2}
logs=$(mktemp -d)
# The searches take turns as the whole-program runs do. From the first sector
# to the last: the search crosses the universe; the questions reach every
# sector from there too.
search_command() {
  case $1 in
    0) once "$logs/korvaxen" "$r1" "$korvaxen" "$c1" "$r1" ;;
    1) once "$logs/route" - --stdout /dev/null "$route" "$c1" 1 65535 ;;
    2) find_once "$logs/find.port" port xxB 1 ;;
    3) find_once "$logs/find.pairs" pairs 1 ;;
    4) find_once "$logs/find.unexplored" unexplored 1 ;;
  esac
}
for ((round = 0; round < runs; round++)); do
  for ((turn = 0; turn < 5; turn++)); do
    search_command $(((round + turn) % 5))
  done
done
for ((round = 0; round < companion_runs; round++)); do
  for format in svg png pdf; do
    once "$logs/map.$format" "$data/m3k.$format" "$map" "$m3k" "$data/m3k.$format"
  done
done
read -r t_korvaxen _ < <(best "$logs/korvaxen")
read -r t_route rss_route < <(best "$logs/route")
{
  echo
  echo "Companion programs: best of $runs rounds (the maps $companion_runs)"
  awk -v route="$t_route" -v korvaxen="$t_korvaxen" -v m="$rss_route" 'BEGIN {
    printf "  %-36s %7.3f s   peak %6.1f MiB   %5.2f x korvaxen on it (%.3f s)\n",
           "korvaxen-route, capture 1M",
           route, m / 1024, route / korvaxen, korvaxen
  }'
  for question in port pairs unexplored; do
    read -r t_find rss_find < <(best "$logs/find.$question")
    awk -v t="$t_find" -v route="$t_route" -v m="$rss_find" -v q="$question" 'BEGIN {
      printf "  %-36s %7.3f s   peak %6.1f MiB   %5.2f x the route        goal (<= 1.2): %s\n",
             "korvaxen-find " q ", capture 1M", t, m / 1024, t / route,
             t / route <= 1.2 ? "met" : "NOT met"
    }'
  done
  for format in svg png pdf; do
    read -r t_map rss_map < <(best "$logs/map.$format")
    awk -v t="$t_map" -v m="$rss_map" -v f="$format" -v size="$(size_mb "$data/m3k.$format")" 'BEGIN {
      printf "  %-36s %7.3f s   peak %6.1f MiB   %5s MB   goal (<= 10 s): %s\n",
             "korvaxen-map, 3000 sectors, " f, t, m / 1024, size, t <= 10 ? "met" : "NOT met"
    }'
  done
} | tee -a "$results"

if [ "${BENCH_FULL_MAP:-0}" != 0 ]; then
  # Once: a layout of minutes. Its progress lines go to the log with the
  # time, which timed_run writes last.
  rm -f "$data/m64k.svg"
  sync
  "$timed" "$map" "$data/m64k.cap" "$data/m64k.svg" 2>"$logs/map.full" >/dev/null ||
    { cat "$logs/map.full" >&2; exit 1; }
  read -r t_full rss_full < <(tail -n 1 "$logs/map.full")
  awk -v t="$t_full" -v m="$rss_full" -v size="$(size_mb "$data/m64k.svg")" 'BEGIN {
    printf "  %-36s %7.1f s   peak %6.1f MiB   %5s MB   (once)\n",
           "korvaxen-map, 65535 sectors, svg", t, m / 1024, size
  }' | tee -a "$results"
fi
rm -rf "$logs"
