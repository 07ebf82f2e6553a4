#!/bin/sh
# The SVG map of the sample is well-formed XML with a node for each of its 13
# sectors, and an independent renderer draws it without a word.
#
#   check_sample_svg.sh KORVAXEN-MAP CAPTURE
set -eu
map=$1
capture=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvaxen-map-svg.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

"$map" "$capture" "$scratch/sample.svg"

python3 - "$scratch/sample.svg" <<'PY'
import sys
import xml.etree.ElementTree as tree

svg = "{http://www.w3.org/2000/svg}"
root = tree.parse(sys.argv[1]).getroot()
if root.tag != svg + "svg":
    sys.exit("the root element is %s, not svg" % root.tag)
nodes = sorted(
    group.find(svg + "title").text
    for group in root.iter(svg + "g")
    if group.get("class") == "node"
)
expected = sorted("2 3 7 13 44 88 214 301 512 1500 9999 40210 65001".split())
if nodes != expected:
    sys.exit("the nodes are %s, expected %s" % (nodes, expected))
text = "".join(root.itertext())
if "Known sectors and warps" not in text:
    sys.exit("the legend is missing")
PY

rsvg-convert --format=png --output="$scratch/sample.png" "$scratch/sample.svg" \
  2>"$scratch/rsvg.err"
if [ -s "$scratch/rsvg.err" ]; then
  cat "$scratch/rsvg.err" >&2
  exit 1
fi
[ -s "$scratch/sample.png" ] || { echo "rsvg-convert drew nothing" >&2; exit 1; }
echo "sample.svg: well-formed, 13 sectors, drawn by rsvg-convert"
