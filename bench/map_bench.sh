#!/usr/bin/env bash
# korvaxen-map on a full universe, side by side with Graphviz's own sfdp on
# the bare graph of the same map, and a neighbourhood map against korvaxen's
# own run on the same capture.
#
#   bench/map_bench.sh [BUILD_DIR]     (default build/bench)
#
# The capture is capture 1M of `make bench` (1,000,000 displays over all
# 65535 sectors, made under BUILD_DIR/data unless it is there already), for
# the full universe with its 70 highest sectors displayed without warps and
# reached by none (capture 1M-70), as a universe's lone sectors. The bare
# graph is the map's DOT text with every attribute taken out: the same
# sectors and the same lines (a pair of warps both ways is one line, as on
# the map), drawn by `sfdp -TFORMAT` with Graphviz's defaults. For each
# format in MAP_BENCH_FORMATS (default "svg"; "svg png pdf" for all three, ""
# for none, to time the neighbourhood map alone) the two commands take
# turns, MAP_BENCH_RUNS rounds (default 2), the first command of a round
# alternating; each run is timed by GNU time (wall time and peak memory),
# with its output file removed and the page cache written back before it.
# hyperfine would run all rounds of one command before the other's, and over
# runs of a minute a busy spell of this shared machine would then fall on one
# side only. Goal: korvaxen-map's best run at most 1 times sfdp's best run.
# A round of all three formats takes about eight minutes here, of SVG alone
# about two and a half. Of a PNG picture, bench/png_border tells how much
# is blank border beyond what is drawn (goal: at most 10%). The figures also
# go to BUILD_DIR/map-bench-results.txt.
set -euo pipefail

build=${1:-build/bench}
runs=${MAP_BENCH_RUNS:-2}
formats=${MAP_BENCH_FORMATS-svg}
map=$build/korvaxen-map
gen=$build/bench/gen_capture
border=$build/bench/png_border
gnu_time=/usr/bin/time
data=$build/data
results=$build/map-bench-results.txt
for tool in "$map" "$gen" "$border"; do
  [ -x "$tool" ] || { echo "missing $tool: build the bench preset first (make bench-build)" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=map_helpers.sh
. "$here/bench/map_helpers.sh"
"$here/scripts/check-deps.sh" --install graphviz time >/dev/null ||
  { echo "sfdp or GNU time is missing: install the Debian packages graphviz and time" >&2; exit 1; }
mkdir -p "$data"

# The capture of bench/run_bench.sh, and the same with lone sectors.
args=(--seed 1 --sectors 65535 --displays 1000000 --ships 3 --order random)
generate d1m "${args[@]}"
generate d1m-w70 "${args[@]}" --warpless 70
capture=$data/d1m.cap
universe=$data/d1m-w70.cap

# The bare graph of the map (bench/map_helpers.sh).
"$map" "$universe" "$data/d1m-w70-map.dot"
bare=$data/d1m-w70-bare.dot
bare_graph "$data/d1m-w70-map.dot" "$bare"
sectors=$(grep -cv -e '->' -e '[{}]' "$bare")
lines=$(grep -c -e '->' "$bare")

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# runs LOG: the times of the runs in LOG, "best" and the largest peak memory.
summary() {
  awk 'NF == 2 && $1 ~ /^[0-9.]+$/ {
         times = times (times == "" ? "" : ", ") sprintf("%.1f", $1)
         if (best == "" || $1 < best) best = $1
         if ($2 > peak) peak = $2
       }
       END { printf "%s %d %s\n", best, peak, times }' "$1"
}

{
  echo "korvaxen-map on a full universe against sfdp on the bare graph: $runs rounds, best of each ($(nproc) cores, $(date -u +%Y-%m-%d))"
  echo "  capture 1M-70: $sectors sectors and $lines lines on the map; $(sfdp -V 2>&1)"
} | tee "$results"
for format in $formats; do
  ours=$data/d1m-w70-map.$format
  theirs=$data/d1m-w70-bare.$format
  for ((round = 0; round < runs; round++)); do
    for turn in 0 1; do
      if (((round + turn) % 2 == 0)); then
        once "$logs/map.$format" "$ours" "$map" "$universe" "$ours"
      else
        once "$logs/sfdp.$format" "$theirs" sfdp "-T$format" "$bare" -o "$theirs"
      fi
    done
  done
  read -r t_map rss_map all_map < <(summary "$logs/map.$format")
  read -r t_sfdp rss_sfdp all_sfdp < <(summary "$logs/sfdp.$format")
  # The stages of korvaxen-map's last run, from its progress lines: laying
  # out, spreading and drawing (each there when it took a second or more).
  stages=$(awk '/^korvaxen-map: laying out .*: done in / { stages = "" }
                / done in / { stages = stages $0 "\n" }
                END { printf "%s", stages }' "$logs/map.$format" |
    sed -E 's/^korvaxen-map: (laying out|spreading|drawing|writing).*: done in (.*)$/\1 \2/' |
    paste -sd ';' - | sed 's/;/; /g')
  awk -v f="$format" -v tm="$t_map" -v mm="$rss_map" -v am="$all_map" \
    -v ts="$t_sfdp" -v ms="$rss_sfdp" -v as="$all_sfdp" -v stages="$stages" \
    -v size_map="$(stat -c %s "$ours")" -v size_sfdp="$(stat -c %s "$theirs")" 'BEGIN {
    printf "  %-28s %7.1f s   peak %6.1f MiB   %6.1f MB   runs %s s (%s)\n",
           "korvaxen-map, " f, tm, mm / 1024, size_map / 1e6, am, stages
    printf "  %-28s %7.1f s   peak %6.1f MiB   %6.1f MB   runs %s s\n",
           "sfdp -T" f ", bare graph", ts, ms / 1024, size_sfdp / 1e6, as
    printf "  %-28s %7.2f x   goal (at most 1 x): %s\n",
           "korvaxen-map / sfdp, " f, tm / ts, tm <= ts ? "met" : "NOT met"
  }' | tee -a "$results"
  if [ "$format" = png ]; then
    measured=$("$border" "$ours")
    share=$(printf '%s\n' "$measured" | sed -E 's/.*blank border ([0-9.]+)%.*/\1/')
    awk -v share="$share" -v measured="$measured" 'BEGIN {
      printf "  %-28s %7.1f %%   goal (at most 10 %%): %s\n    %s\n",
             "korvaxen-map png, border", share, share <= 10 ? "met" : "NOT met", measured
    }' | tee -a "$results"
  fi
done

# --- The neighbourhood map against korvaxen ----------------------------------
# korvaxen-map drawing the sectors within the default radius of sector
# AROUND (MAP_BENCH_AROUND, default 1) on capture 1M as SVG, against
# korvaxen's own run on the same capture writing its report, taking turns as
# above. Most of either run is the reading of the capture. Goal: the map's
# best run at most 1.5 times korvaxen's.
korvaxen=$build/korvaxen
around=${MAP_BENCH_AROUND:-1}
[ -x "$korvaxen" ] || { echo "missing $korvaxen: build the bench preset first (make bench-build)" >&2; exit 1; }
part=$data/d1m-around.svg
report=$data/d1m-map-bench.report
for ((round = 0; round < runs; round++)); do
  for turn in 0 1; do
    if (((round + turn) % 2 == 0)); then
      once "$logs/around" "$part" "$map" --around "$around" "$capture" "$part"
    else
      once "$logs/korvaxen" "$report" "$korvaxen" "$capture" "$report"
    fi
  done
done
read -r t_part rss_part all_part < <(summary "$logs/around")
read -r t_k rss_k all_k < <(summary "$logs/korvaxen")
drawn=$(grep -c 'class="node"' "$part")
awk -v tp="$t_part" -v mp="$rss_part" -v ap="$all_part" -v tk="$t_k" -v mk="$rss_k" -v ak="$all_k" \
  -v around="$around" -v drawn="$drawn" 'BEGIN {
  printf "  %-28s %7.2f s   peak %6.1f MiB   runs %s s (%d sectors drawn)\n",
         "korvaxen-map --around " around ", svg", tp, mp / 1024, ap, drawn
  printf "  %-28s %7.2f s   peak %6.1f MiB   runs %s s\n", "korvaxen, the report", tk, mk / 1024, ak
  printf "  %-28s %7.2f x   goal (at most 1.5 x): %s\n",
         "neighbourhood / korvaxen", tp / tk, tp <= 1.5 * tk ? "met" : "NOT met"
}' | tee -a "$results"
