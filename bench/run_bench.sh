#!/usr/bin/env bash
# The whole-program runs and the microbenchmarks that `make bench` prints.
#
#   bench/run_bench.sh [BUILD_DIR]     (default build/bench)
#
# Generates the synthetic captures it needs under BUILD_DIR/data (once: the
# generator is deterministic, so a capture whose parameters are unchanged is
# kept), then times with hyperfine, each command's least time of BENCH_RUNS
# runs (default 5) after a warm-up run, with the inputs in the page cache
# and, before each run, untimed (hyperfine's --prepare), its output file
# removed and the page cache written back:
#   - the I/O limit: `wc -l` of the capture plus `cat` of the report it gives;
#   - korvaxen on 1,000,000 displays over all 65535 sectors (goal 1: at most
#     2 times the I/O limit) and on 2,000,000 over the same sectors (goal 2:
#     at most 2.2 times as long; goal 3: peak memory within 10%);
#   - korvaxen on a 4 MB capture of 5000 sectors (goal 4: at most 2 times its
#     own I/O limit, which is where the fixed costs show), four times as many
#     runs, since they take milliseconds;
#   - korvaxen on the 1M capture's displays as a colour terminal logs them
#     (goal 5: at most 2 times the plain 1M run);
# measures the peak resident memory of each korvaxen run apart from the
# timing, as GNU time reports it (the largest of BENCH_MEMORY_RUNS runs,
# default 3; the maps' in their timed runs, which take seconds); runs the Google Benchmark programs (medians of three
# repetitions; the complexity fits use every repetition); then times the
# companion programs, best of BENCH_COMPANION_RUNS (default 2):
#   - korvaxen-route across capture 1M, against korvaxen on it (one search:
#     about the time the capture takes to read), and korvaxen-find's six
#     questions from the same sector (goal: each at most 1.2 times the
#     route); and the same route over capture 1M cut in four captures where
#     displays begin (goal: at most 1.1 times the route over the one);
#   - the map's page: bench/page_bench.sh BUILD_DIR (its size, the search's
#     answer and the frames in chromium, the full universe's page against
#     sfdp);
#   - the maps: bench/map_bench.sh BUILD_DIR when it is there (the full
#     universe against Graphviz's own sfdp; what it prints goes to the
#     results too), and otherwise korvaxen-map on
#     3000 sectors in each picture format (goal: at most 10 s each), and with
#     BENCH_FULL_MAP=1 once on all 65535 sectors as SVG, which takes minutes.
# The figures also go to BUILD_DIR/bench-results.txt, hyperfine's own
# exports (every run's time) to BUILD_DIR/hyperfine/*.json.
set -euo pipefail

build=${1:-build/bench}
runs=${BENCH_RUNS:-5}
memory_runs=${BENCH_MEMORY_RUNS:-3}
companion_runs=${BENCH_COMPANION_RUNS:-2}
here=$(cd "$(dirname "$0")" && pwd)
korvaxen=$build/korvaxen
route=$build/korvaxen-route
find=$build/korvaxen-find
map=$build/korvaxen-map
gen=$build/bench/gen_capture
data=$build/data
exports=$build/hyperfine
results=$build/bench-results.txt
gnu_time=/usr/bin/time
mkdir -p "$data" "$exports"

for tool in "$korvaxen" "$route" "$map" "$find" "$gen"; do
  [ -x "$tool" ] || { echo "missing $tool: build the bench preset first (make bench)" >&2; exit 1; }
done
for tool in hyperfine python3 "$gnu_time"; do
  command -v "$tool" >/dev/null ||
    { echo "missing $tool: scripts/check-deps.sh hyperfine python3 time names its package" >&2; exit 1; }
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

# quoted WORDS...: the words as one command line that hyperfine splits back
# into the same words (it runs them without a shell, -N).
quoted() { printf '%q ' "$@"; }

# The untimed step before every run (hyperfine's --prepare) of a command
# that writes OUTPUT (- for none): OUTPUT is removed and `sync` writes back
# what earlier runs left in the page cache, so that every run, of korvaxen
# and of cat alike, writes a new file on a quiet disk and none pays for the
# write-back or the truncation of the one before.
prepare() {
  if [ "$1" = - ]; then
    echo sync
  else
    quoted sh -c 'rm -f -- "$1" && sync' sh "$1"
  fi
}

# timing EXPORT RUNS WARMUPS [--output FILE] [--ignore-failure] ENTRY...: one
# hyperfine run of
# the commands, each ENTRY being NAME OUTPUT COMMAND-LINE (three words: the
# command line made by `quoted`), exported to BUILD_DIR/hyperfine/EXPORT.json.
# hyperfine's own summary of each command (mean, spread, range) is shown as
# it goes.
timing() {
  local export=$1 count=$2 warmups=$3
  shift 3
  local options=(-N --runs "$count" --warmup "$warmups" --export-json "$exports/$export.json")
  if [ "$1" = --output ]; then
    options+=(--output "$2")
    shift 2
  fi
  # A status other than 0 is no failure (korvaxen-find's 1: nothing found).
  if [ "$1" = --ignore-failure ]; then
    options+=(--ignore-failure)
    shift
  fi
  local commands=()
  while (($# > 0)); do
    options+=(--prepare "$(prepare "$2")")
    commands+=(--command-name "$1" "$3")
    shift 3
  done
  hyperfine "${options[@]}" "${commands[@]}"
}

# peak_memory OUTPUT COMMAND...: the largest peak resident set size (KiB) of
# BENCH_MEMORY_RUNS runs of the command, each prepared as a timed run is; GNU
# time takes it from the kernel's account of the finished child (wait4's
# ru_maxrss).
peak_memory() {
  local output=$1 peak=0 kib
  shift
  for ((run = 0; run < memory_runs; run++)); do
    [ "$output" = - ] || rm -f -- "$output"
    sync
    "$gnu_time" -f %M -o "$exports/memory.txt" "$@" >/dev/null
    kib=$(tail -n 1 "$exports/memory.txt")
    if ((kib > peak)); then peak=$kib; fi
  done
  rm -f "$exports/memory.txt"
  echo "$peak"
}

# measured FILE COMMAND...: the command line of COMMAND run under GNU time,
# which appends the run's peak resident set size (KiB) to FILE. For the
# maps, whose runs take seconds to minutes: the time and the memory of the
# same runs, at the cost of GNU time's own start (about a millisecond).
measured() {
  local file=$1
  shift
  quoted "$gnu_time" -f %M -a -o "$file" "$@"
}
# largest FILE: the largest number in FILE, one to a line.
largest() { sort -n "$1" | tail -n 1; }

# read_exports JSON...: takes in the least time of every command in those
# exports of hyperfine; best NAME then gives that of the command named NAME,
# in seconds.
declare -A least
read_exports() {
  local name seconds
  while read -r name seconds; do
    least[$name]=$seconds
  done < <(python3 - "$@" <<'PY'
import json
import sys

for path in sys.argv[1:]:
    with open(path) as export:
        for result in json.load(export)["results"]:
            print(result["command"], repr(result["min"]))
PY
  )
}
best() { echo "${least[$1]}"; }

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

rm -f "$exports"/*.json
timing large "$runs" 1 \
  wc1 - "$(quoted wc -l "$c1")" \
  1m "$r1" "$(quoted "$korvaxen" "$c1" "$r1")" \
  2m "$r2" "$(quoted "$korvaxen" "$c2" "$r2")" \
  colour "$rc" "$(quoted "$korvaxen" "$cc" "$rc")"
timing large-cat "$runs" 1 --output "$copy" \
  cat1 "$copy" "$(quoted cat "$r1")"
# The small capture's runs take milliseconds, in which a busy spell weighs
# more: they get more runs and warm-ups.
timing small $((4 * runs)) 3 \
  wc4 - "$(quoted wc -l "$c4")" \
  4mb "$r4" "$(quoted "$korvaxen" "$c4" "$r4")"
timing small-cat $((4 * runs)) 3 --output "$copy" \
  cat4 "$copy" "$(quoted cat "$r4")"
read_exports "$exports"/large.json "$exports"/large-cat.json "$exports"/small.json \
  "$exports"/small-cat.json
rss_1m=$(peak_memory "$r1" "$korvaxen" "$c1" "$r1")
rss_2m=$(peak_memory "$r2" "$korvaxen" "$c2" "$r2")
rss_colour=$(peak_memory "$rc" "$korvaxen" "$cc" "$rc")
rss_4mb=$(peak_memory "$r4" "$korvaxen" "$c4" "$r4")
rm -f "$copy"

echo
{
  echo "Whole-program runs: least time of $runs runs ($((4 * runs)) for the 4MB capture), by hyperfine, files in the page cache; peak memory by GNU time, the largest of $memory_runs runs ($(nproc) cores, $(date -u +%Y-%m-%d))"
  echo "  capture 1M: 1,000,000 displays over 65535 sectors, $(size_mb "$c1") MB; its report $(size_mb "$r1") MB"
  echo "  capture 2M: 2,000,000 displays over the same sectors, $(size_mb "$c2") MB; its report $(size_mb "$r2") MB"
  echo "  capture 1M coloured: the 1M capture's displays in colour, $(size_mb "$cc") MB"
  echo "  capture 4MB: 14,000 displays over 5000 sectors, $(size_mb "$c4") MB; its report $(size_mb "$r4") MB"
  awk -v wc="$(best wc1)" -v cat="$(best cat1)" -v t1="$(best 1m)" -v t2="$(best 2m)" \
    -v m1="$rss_1m" -v m2="$rss_2m" -v tc="$(best colour)" -v mc="$rss_colour" \
    -v wc4="$(best wc4)" -v cat4="$(best cat4)" -v t4="$(best 4mb)" -v m4="$rss_4mb" '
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
for program in reader_bench store_bench report_bench map_layout_bench; do
  "$build/bench/$program" --benchmark_min_time=0.2 --benchmark_repetitions=3 \
    --benchmark_display_aggregates_only=true 2>/dev/null |
    grep -v -E '_(mean|stddev|cv) ' | tee -a "$results"
done

# --- The companion programs --------------------------------------------------

# Capture 1M cut in four where displays begin, a game's four sessions: made
# again when capture 1M is newer.
quarters=()
for part in 1 2 3 4; do quarters+=("$data/d1m-part$part.cap"); done
if [ ! -f "${quarters[3]}" ] || [ "$c1" -nt "${quarters[3]}" ]; then
  echo "cutting $c1 in four"
  python3 - "$c1" "${quarters[@]}" <<'PY'
import mmap
import sys

source, parts = sys.argv[1], sys.argv[2:]
with open(source, "rb") as capture, mmap.mmap(capture.fileno(), 0, access=mmap.ACCESS_READ) as data:
    cuts = [0]
    for k in range(1, len(parts)):
        cuts.append(data.find(b"\r\nSector: ", len(data) * k // len(parts)) + 2)
    cuts.append(len(data))
    for k, part in enumerate(parts):
        with open(part, "wb") as out:
            out.write(data[cuts[k]:cuts[k + 1]])
PY
  for part in "${quarters[@]}"; do cat "$part" >/dev/null; done
fi

# From the first sector to the last: the search crosses the universe; the
# questions search it whole. The synthetic universe has every sector
# displayed and every port trading, with three warps each, so `pairs`,
# `unexplored`, `deadends` and `bubbles` end with status 1 (nothing found)
# after the whole search.
timing route "$companion_runs" 1 --ignore-failure \
  korvaxen "$r1" "$(quoted "$korvaxen" "$c1" "$r1")" \
  route - "$(quoted "$route" "$c1" 1 65535)" \
  route-four - "$(quoted "$route" "${quarters[@]}" 1 65535)" \
  find-port - "$(quoted "$find" "$c1" port xxB 1)" \
  find-pairs - "$(quoted "$find" "$c1" pairs 1)" \
  find-unexplored - "$(quoted "$find" "$c1" unexplored 1)" \
  find-deadends - "$(quoted "$find" "$c1" deadends 1)" \
  find-bubbles - "$(quoted "$find" "$c1" bubbles 1)" \
  find-backdoors - "$(quoted "$find" "$c1" backdoors 1)"
read_exports "$exports"/route.json
rss_route=$(peak_memory - "$route" "$c1" 1 65535)
{
  echo
  echo "Companion programs: least time of $companion_runs runs"
  awk -v route="$(best route)" -v korvaxen="$(best korvaxen)" -v m="$rss_route" 'BEGIN {
    printf "  %-32s %7.3f s   peak %6.1f MiB   %5.2f x korvaxen on it (%.3f s)\n",
           "korvaxen-route, capture 1M",
           route, m / 1024, route / korvaxen, korvaxen
  }'
  awk -v t="$(best route-four)" -v route="$(best route)" 'BEGIN {
    printf "  %-32s %7.3f s   %5.2f x the route   goal (<= 1.1): %s\n",
           "korvaxen-route, 1M in 4 captures", t, t / route, t / route <= 1.1 ? "met" : "NOT met"
  }'
  for question in port pairs unexplored deadends bubbles backdoors; do
    awk -v t="$(best "find-$question")" -v route="$(best route)" -v q="$question" 'BEGIN {
      printf "  %-32s %7.3f s   %5.2f x the route   goal (<= 1.2): %s\n",
             "korvaxen-find " q ", capture 1M", t, t / route, t / route <= 1.2 ? "met" : "NOT met"
    }'
  done
} | tee -a "$results"

# The map's page: bench/page_bench.sh (its size, its speed in chromium, and
# the full universe's page against sfdp).
if [ -x "$here/page_bench.sh" ]; then
  "$here/page_bench.sh" "$build" | tee -a "$results"
fi

if [ -x "$here/map_bench.sh" ]; then
  "$here/map_bench.sh" "$build" | tee -a "$results"
  exit
fi

# The maps take seconds each, which the machine's spells weigh less on.
generate m3k --seed 1 --sectors 3000 --displays 3000 --ships 1 --order random --warps fixed
m3k=$data/m3k.cap
entries=()
for format in svg png pdf; do
  rm -f "$exports/map.$format.memory"
  entries+=("map.$format" "$data/m3k.$format"
    "$(measured "$exports/map.$format.memory" "$map" "$m3k" "$data/m3k.$format")")
done
timing maps "$companion_runs" 0 "${entries[@]}"
read_exports "$exports"/maps.json
for format in svg png pdf; do
  awk -v t="$(best "map.$format")" -v m="$(largest "$exports/map.$format.memory")" -v f="$format" \
    -v size="$(size_mb "$data/m3k.$format")" 'BEGIN {
    printf "  %-32s %7.3f s   peak %6.1f MiB   %5s MB   goal (<= 10 s): %s\n",
           "korvaxen-map, 3000 sectors, " f, t, m / 1024, size, t <= 10 ? "met" : "NOT met"
  }'
done | tee -a "$results"

if [ "${BENCH_FULL_MAP:-0}" != 0 ]; then
  # Once: a layout of minutes, which a warm-up or a second run would tell
  # little more of.
  generate m64k --seed 1 --sectors 65535 --displays 65535 --ships 1 --order random --warps fixed
  rm -f "$exports/full-map.memory"
  timing full-map 1 0 \
    full-map "$data/m64k.svg" \
    "$(measured "$exports/full-map.memory" "$map" "$data/m64k.cap" "$data/m64k.svg")"
  read_exports "$exports"/full-map.json
  awk -v t="$(best full-map)" -v m="$(largest "$exports/full-map.memory")" \
    -v size="$(size_mb "$data/m64k.svg")" 'BEGIN {
    printf "  %-32s %7.1f s   peak %6.1f MiB   %5s MB   (once)\n",
           "korvaxen-map, 65535 sectors, svg", t, m / 1024, size
  }' | tee -a "$results"
fi
