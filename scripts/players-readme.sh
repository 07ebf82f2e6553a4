#!/bin/sh
# Writes the players' README of the Windows zip from README.md: its title
# and opening paragraphs, then its part "For players", without the list of
# parts and without HTML comments, every line ending in CR LF.
#
#   scripts/players-readme.sh README.md README.txt
set -eu
[ $# -eq 2 ] || {
  echo "usage: players-readme.sh README.md README.txt" >&2
  exit 2
}
awk '
  # What is left out takes the empty lines after it along, so that no gap
  # grows where it was; the empty lines of the rest stay as they are.
  # HTML comments, on one line or over several:
  /^<!--/ { comment = 1 }
  comment { if (/-->/) comment = 0; dropped = 1; next }
  /^## / { part = $0 }
  # the list of parts, whose links lead out of this text;
  part == "" && /^- \[/ { dropped = 1; next }
  # and the parts other than the players'\'' one.
  part != "" && part != "## For players" { next }
  /^\r?$/ && dropped && last_blank { next }
  {
    sub(/\r$/, "")
    last_blank = $0 == ""
    if (!last_blank) dropped = 0
    print
  }
' "$1" | sed 's/$/\r/' >"$2.new"
grep -q '^## For players' "$2.new" || {
  echo "players-readme.sh: $1 has no part \"## For players\"" >&2
  rm -f "$2.new"
  exit 1
}
mv "$2.new" "$2"
