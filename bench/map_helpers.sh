# shellcheck shell=bash
# What bench/map_bench.sh and bench/page_bench.sh share, sourced by both.
# They set, before they call these: gen (bench/gen_capture of the build),
# data (the folder of the captures) and gnu_time (GNU time).
# shellcheck disable=SC2154 # those three are the caller's

# generate NAME GENERATOR-ARGUMENTS...: data/NAME.cap, made again only when
# the arguments changed (their stamp, data/NAME.args, is bench/run_bench.sh's
# too, so that a capture of the same arguments is made once for all three).
generate() {
  local name=$1
  shift
  if [ -f "$data/$name.cap" ] && [ "$(cat "$data/$name.args" 2>/dev/null)" = "$*" ]; then return; fi
  echo "generating $data/$name.cap ($*)"
  "$gen" "$@" --out "$data/$name.cap"
  echo "$*" >"$data/$name.args"
}

# bare_graph DOT BARE: BARE, the graph of the map's DOT text DOT with every
# attribute taken out: the same sectors and the same lines (a pair of warps
# both ways is one line, as on the map), for sfdp to draw with Graphviz's
# defaults.
bare_graph() {
  awk 'BEGIN { print "digraph bare {" }
       $2 == "->" && $1 ~ /^[0-9]+$/ { sub(/;$/, "", $3); print "  " $1 " -> " $3 ";"; next }
       $1 ~ /^[0-9]+;?$/ { sub(/;$/, "", $1); print "  " $1 ";" }
       END { print "}" }' "$1" >"$2"
}

# once LOG OUTPUT COMMAND...: one timed run of COMMAND, its output file
# OUTPUT removed and the page cache written back before it; its standard
# error, then GNU time's "SECONDS KILOBYTES" (wall time, peak resident
# memory), appended to LOG. A failing run shows LOG and ends the script.
once() {
  local log=$1 output=$2
  shift 2
  rm -f "$output"
  sync
  # shellcheck disable=SC2094 # LOG is read only once the run has ended
  "$gnu_time" -f '%e %M' -a -o "$log" "$@" >/dev/null 2>>"$log" || { cat "$log" >&2; exit 1; }
}
