#!/bin/sh
# Checks that the companions' examples of a document are their output.
#
#   doc/check-examples.sh DOCUMENT PROGRAMS
#
# An example is a fenced block whose first line, without the block's
# indentation, reads "$ korvaxen-NAME WORDS...": a command and what it
# prints. Each command is run in the document's folder, as the program
# PROGRAMS/korvaxen-NAME with the WORDS (split at blanks, nothing else of a
# shell's) as its arguments; what it writes on the standard output and the
# standard error together must be the lines that follow, up to the next
# "$ " line or the end of the block. A block whose first line is no such
# command is not an example.
#
# Exit status 0 when every example matches, 1 when one does not (saying
# where), 2 when the check cannot be made.
set -u
LC_ALL=C
export LC_ALL

if [ $# -ne 2 ]; then
  echo "usage: $0 DOCUMENT PROGRAMS" >&2
  exit 2
fi
document=$1
programs=$(cd "$2" 2>/dev/null && pwd) || { echo "$0: no folder $2" >&2; exit 2; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvaxen-examples.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT

# Each example as three files: N.command (its words), N.expected (its
# lines) and N.line (its line in the document).
awk -v dir="$scratch" '
  function close_example() {
    if (n) { close(dir "/" n ".expected") }
  }
  !inside && /^ *```/ {
    inside = 1; first = 1
    indent = match($0, /[^ ]/) - 1
    next
  }
  inside && substr($0, indent + 1) ~ /^```/ { inside = 0; close_example(); example = 0; next }
  inside {
    line = substr($0, indent + 1)
    if ((first || example) && line ~ /^\$ korvaxen-[a-z]+( |$)/) {
      close_example()
      n++; example = 1
      print substr(line, 3) > (dir "/" n ".command"); close(dir "/" n ".command")
      print FNR > (dir "/" n ".line"); close(dir "/" n ".line")
      printf "" > (dir "/" n ".expected")
    } else if (example) {
      print line > (dir "/" n ".expected")
    }
    first = 0
  }
' "$document" || exit 2

folder=$(dirname "$document")
found=0
failed=0
for command_file in "$scratch"/*.command; do
  [ -e "$command_file" ] || break
  found=$((found + 1))
  n=${command_file%.command}
  command=$(cat "$command_file")
  line=$(cat "$n.line")
  set -f
  # shellcheck disable=SC2086 # the words are split at blanks on purpose
  set -- $command
  set +f
  program=$programs/$1
  shift
  if [ ! -x "$program" ]; then
    echo "$document:$line: no program $program" >&2
    exit 2
  fi
  (cd "$folder" && "$program" "$@") >"$n.printed" 2>&1
  if ! cmp -s "$n.expected" "$n.printed"; then
    echo "$document:$line: \"$command\" prints (< in the document, > printed):"
    diff "$n.expected" "$n.printed" | sed 's/^/    /'
    failed=1
  fi
done
if [ "$found" -eq 0 ]; then
  echo "$document: no example" >&2
  exit 2
fi
exit "$failed"
