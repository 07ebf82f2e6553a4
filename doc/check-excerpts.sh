#!/bin/sh
# Checks that the report excerpts of a document are the program's output.
#
#   doc/check-excerpts.sh DOCUMENT KORVAXEN [CAPTURE]
#
# The excerpts are the fenced blocks that follow a line
# "<!-- report excerpt -->"; put together in their order, they must be the
# report that KORVAXEN writes for CAPTURE to a file, from its first byte to
# its last, except where a line reads "..." on its own: there any number of
# the report's lines, none included, are left out. A line "^L" stands for the
# report's form feed line, and the tree's UTF-8 box characters for its code
# page 437 bytes. Without CAPTURE, the capture is the document's fenced block
# that follows a line "<!-- capture -->".
#
# Exit status 0 when the excerpts match, 1 when they do not (saying where),
# 2 when the check cannot be made.
set -u
LC_ALL=C
export LC_ALL

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 DOCUMENT KORVAXEN [CAPTURE]" >&2
  exit 2
fi
document=$1
program=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvaxen-excerpts.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT

# The lines of the fenced blocks that follow a marker line, with each block's
# first line number in the document kept in "$2.lines".
blocks_after() {
  awk -v marker="$1" -v lines="$2.lines" '
    $0 == marker { armed = 1; next }
    armed && !inside && /^```/ { inside = 1; next }
    inside && /^```/ { inside = 0; armed = 0; next }
    inside { print; print FNR > lines }
  ' "$document" >"$2"
}

if [ $# -eq 3 ]; then
  capture=$3
else
  capture=$scratch/capture
  blocks_after "<!-- capture -->" "$capture"
  [ -s "$capture" ] || { echo "$document: no <!-- capture --> block" >&2; exit 2; }
fi

blocks_after "<!-- report excerpt -->" "$scratch/excerpt.utf8"
[ -s "$scratch/excerpt.utf8" ] || { echo "$document: no <!-- report excerpt --> block" >&2; exit 2; }
# U+2510, U+251C, U+2514, U+2502 as the report's bytes 0xBF, 0xC3, 0xC0, 0xB3.
sed -e 's/^^L$/\f/' \
  -e 's/\xE2\x94\x90/\xBF/g' -e 's/\xE2\x94\x9C/\xC3/g' \
  -e 's/\xE2\x94\x94/\xC0/g' -e 's/\xE2\x94\x82/\xB3/g' \
  "$scratch/excerpt.utf8" >"$scratch/excerpt"

"$program" "$capture" "$scratch/report" >"$scratch/run.out" 2>&1
status=$?
if [ "$status" -ne 0 ]; then
  echo "$program ended with status $status:" >&2
  cat "$scratch/run.out" >&2
  exit 2
fi

# Matches the excerpt's pieces (the runs of lines between "..." lines) one
# after the other, each at the first place in the report after the previous
# one where it stands whole; the first piece must begin the report unless a
# "..." comes before it, and the last must end it unless a "..." follows.
awk -v document="$document" -v lines_file="$scratch/excerpt.utf8.lines" '
  FNR == 1 { file++ }
  file == 1 { report[++reported] = $0; next }
  file == 2 { excerpt[++excerpted] = $0; next }
  file == 3 { source_line[++numbered] = $0; next }
  function show(text) {
    gsub(/\f/, "^L", text)
    gsub(/\277/, "\342\224\220", text)
    gsub(/\303/, "\342\224\234", text)
    gsub(/\300/, "\342\224\224", text)
    gsub(/\263/, "\342\224\202", text)
    return text
  }
  function fail(piece_start, message) {
    printf "%s:%d: %s\n", document, source_line[piece_start], message
    failed = 1
    exit 1
  }
  END {
    if (failed) exit 1
    at = 1          # first report line not yet matched
    loose = 0       # whether report lines may be skipped before the next piece
    i = 1
    while (i <= excerpted) {
      if (excerpt[i] == "...") { loose = 1; i++; continue }
      start = i
      while (i <= excerpted && excerpt[i] != "...") i++
      size = i - start
      last_piece = i > excerpted
      found = 0
      for (from = at; from + size - 1 <= reported; from++) {
        same = 1
        for (k = 0; k < size; k++) {
          if (report[from + k] != excerpt[start + k]) { same = 0; break }
        }
        if (same && (!last_piece || from + size - 1 == reported)) { found = from; break }
        if (!loose) break
      }
      if (!found) {
        # Say which line differs where the piece should have stood.
        where = at
        for (from = at; from <= reported; from++) {
          if (report[from] == excerpt[start]) { where = from; break }
        }
        if (!loose) where = at
        for (k = 0; k < size; k++) {
          if (report[where + k] != excerpt[start + k]) break
        }
        if (k < size) {
          fail(start + k, "excerpt line \"" show(excerpt[start + k]) "\" is \"" \
               show(report[where + k]) "\" in the report (report line " where + k ")")
        }
        fail(start, "the excerpt ends before the report does (report line " where + size ")")
      }
      at = found + size
      loose = 0
    }
    if (at <= reported && !loose) {
      printf "%s: the report goes on after the last excerpt (report line %d)\n", document, at
      exit 1
    }
  }
' "$scratch/report" "$scratch/excerpt" "$scratch/excerpt.utf8.lines"
