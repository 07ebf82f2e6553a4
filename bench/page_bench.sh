#!/usr/bin/env bash
# korvaxen-map's page: its size, its speed in headless chromium, and the time
# korvaxen-map takes to write a full universe's page against Graphviz's own
# sfdp on the bare graph.
#
#   bench/page_bench.sh [BUILD_DIR]     (default build/bench)
#
# The captures are those of `make bench`: capture m3k (3000 sectors, a week's
# game) and capture 1M (1,000,000 displays over all 65535 sectors), made
# under BUILD_DIR/data unless they are there already. For each, the page's
# size, and tests/page/page_bench.js in Debian's chromium (headless, its
# software renderer, 1280 x 800): the time from opening the page until the
# search for a sector shows its details (best of PAGE_BENCH_OPENINGS,
# default 3), and the intervals between the frames while the mouse pans and
# zooms (their 90th percentile). Goals: 3000 sectors, the search within 1 s
# and 90% of the intervals at most 20 ms; the full universe, within 10 s and
# 100 ms, the page at most 32 MB. Then korvaxen-map writing the full
# universe's page and `sfdp -Tsvg` on the bare graph (as bench/map_bench.sh
# makes it) take turns, PAGE_BENCH_RUNS rounds (default 2), each run timed by
# GNU time with its output removed and the page cache written back before
# it. Goal: korvaxen-map's best run at most 1 times sfdp's best. The figures
# also go to BUILD_DIR/page-bench-results.txt.
set -euo pipefail

build=${1:-build/bench}
runs=${PAGE_BENCH_RUNS:-2}
openings=${PAGE_BENCH_OPENINGS:-3}
map=$build/korvaxen-map
gen=$build/bench/gen_capture
gnu_time=/usr/bin/time
data=$build/data
results=$build/page-bench-results.txt
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=map_helpers.sh
. "$here/bench/map_helpers.sh"
for tool in "$map" "$gen"; do
  [ -x "$tool" ] || { echo "missing $tool: build the bench preset first (make bench-build)" >&2; exit 1; }
done
"$here/scripts/check-deps.sh" --install --tests graphviz time >/dev/null ||
  { echo "chromium, node, sfdp or GNU time is missing: scripts/check-deps.sh --tests graphviz time names them" >&2; exit 1; }
mkdir -p "$data"

generate m3k --seed 1 --sectors 3000 --displays 3000 --ships 1 --order random --warps fixed
generate d1m --seed 1 --sectors 65535 --displays 1000000 --ships 3 --order random

{
  echo "korvaxen-map's page in headless chromium ($(chromium --version 2>/dev/null | head -n 1)), $(nproc) cores, load $(cut -d ' ' -f 1-3 /proc/loadavg), $(date -u +%Y-%m-%d)"
} | tee "$results"
for name in m3k d1m; do
  page=$data/$name-map.html
  "$map" "$data/$name.cap" "$page" 2>/dev/null
  figures=$(node "$here/tests/page/page_bench.js" "$page" 1500 "$openings")
  sectors=$(sed -n "s/.*--sectors \([0-9]*\).*/\1/p" "$data/$name.args")
  python3 - "$name" "$sectors" "$(stat -c %s "$page")" "$figures" <<'EOF' | tee -a "$results"
import json, sys
name, sectors, size, figures = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), json.loads(sys.argv[4])
search_goal, frame_goal = (1, 20) if sectors <= 3000 else (10, 100)
met = lambda ok: "met" if ok else "NOT met"
label = f"page of {name} ({sectors} sectors)"
print(f"  {label:36} {size / 1e6:7.1f} MB" + ("" if sectors <= 3000 else f"   goal (at most 32 MB): {met(size <= 32e6)}"))
print(f"  {'  search answered after opening':36} {figures['search']:7.2f} s    runs "
      + ", ".join(f"{s:.2f}" for s in figures["searches"]) + f" s   goal (at most {search_goal} s): {met(figures['search'] <= search_goal)}")
print(f"  {'  frame intervals, pan and zoom':36} {figures['p90']:7.1f} ms   at the 90th percentile of {figures['frames']}"
      f" (median {figures['p50']:.1f}, longest {figures['longest']:.1f})   goal (at most {frame_goal} ms): {met(figures['p90'] <= frame_goal)}")
EOF
done

# The bare graph of the map, as bench/map_bench.sh makes it.
"$map" "$data/d1m.cap" "$data/d1m-page.dot"
bare=$data/d1m-page-bare.dot
bare_graph "$data/d1m-page.dot" "$bare"

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for ((round = 0; round < runs; round++)); do
  for turn in 0 1; do
    if (((round + turn) % 2 == 0)); then
      once "$logs/page" "$data/d1m-map.html" "$map" "$data/d1m.cap" "$data/d1m-map.html"
    else
      once "$logs/sfdp" "$data/d1m-page-bare.svg" sfdp -Tsvg "$bare" -o "$data/d1m-page-bare.svg"
    fi
  done
done
best() { awk 'NF == 2 && $1 ~ /^[0-9.]+$/ { if (b == "" || $1 < b) b = $1; all = all (all == "" ? "" : ", ") $1 } END { print b, all }' "$1"; }
read -r t_page all_page < <(best "$logs/page")
read -r t_sfdp all_sfdp < <(best "$logs/sfdp")
awk -v tp="$t_page" -v ap="$all_page" -v ts="$t_sfdp" -v as="$all_sfdp" -v runs="$runs" 'BEGIN {
  printf "  %-36s %7.1f s    runs %s s\n", "korvaxen-map writing the page", tp, ap
  printf "  %-36s %7.1f s    runs %s s\n", "sfdp -Tsvg, bare graph", ts, as
  printf "  %-36s %7.2f x    best of %d rounds   goal (at most 1 x): %s\n", "page / sfdp", tp / ts, runs, tp <= ts ? "met" : "NOT met"
}' | tee -a "$results"
