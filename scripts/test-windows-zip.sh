#!/usr/bin/env bash
# Checks the Windows zip as `make package-windows` (cpack --preset
# windows-zip) builds it.
#
#   scripts/test-windows-zip.sh [ZIP]
#       (default build/package/korvaxen-<version>-windows-x86_64.zip)
#
# The zip must hold one folder named after it, with exactly the programs,
# each program's manual page as text, README.txt, LICENSE.txt,
# map-pictures.txt, examples/sample.cap and examples/sample-next.cap. Every
# text ends each line in CR LF; README.txt is doc/windows-readme.txt without
# its developers' notes (the lines that begin with %%), and every file it
# names is in the zip but the player's own (tuesday.cap, tuesday.txt, ...);
# a manual's text is plain (no overstriking, no escape sequences) and opens
# with its NAME line; LICENSE.txt, map-pictures.txt and the example captures
# are their sources. The programs themselves are tested under wine by the
# Windows build's own tests (ctest --preset windows).
set -u

# pass, fail, check, die, indent and finish; root, version, programs, scratch.
# shellcheck source-path=SCRIPTDIR source=checks.sh
source "$(dirname "$0")/checks.sh"

folder=korvaxen-$version-windows-x86_64
zip=${1:-$root/build/package/$folder.zip}
[[ -f $zip ]] || die "no zip at $zip (run make package-windows)"
zip=$(cd "$(dirname "$zip")" && pwd)/$(basename "$zip")

echo "Checking $zip"
check "file name is $folder.zip" test "$(basename "$zip")" = "$folder.zip"

mkdir "$scratch/zip"
(cd "$scratch/zip" && cmake -E tar xf "$zip") || die "cmake -E tar cannot unpack $zip"
(cd "$scratch/zip" && find . -type f | sed 's|^\./||' | sort) >"$scratch/files"
{
  for program in "${programs[@]}"; do
    echo "$folder/$program.exe"
    echo "$folder/$program.txt"
  done
  echo "$folder/README.txt"
  echo "$folder/LICENSE.txt"
  echo "$folder/map-pictures.txt"
  echo "$folder/examples/sample.cap"
  echo "$folder/examples/sample-next.cap"
} | sort >"$scratch/files.expected"
if diff -u "$scratch/files.expected" "$scratch/files" >"$scratch/files.diff"; then
  pass "the files: the programs, their manuals as text, README.txt, LICENSE.txt, map-pictures.txt, the example captures"
else
  fail "the list of files (- expected, + in the zip):"
  indent <"$scratch/files.diff"
fi
top=$scratch/zip/$folder

# crlf_is FILE SOURCE: FILE is SOURCE with every line ending in CR LF.
crlf_is() { sed 's/\r*$/\r/' "$2" | cmp -s - "$1"; }
# lacks PATTERN FILE: FILE is there and no line of it matches PATTERN.
lacks() { [[ -f $2 ]] && ! grep -q "$1" "$2"; }
# every_line_crlf FILE: no line of FILE ends in a line feed alone.
every_line_crlf() { [[ -s $1 ]] && ! grep -q $'[^\r]$\|^$' "$1"; }

for program in "${programs[@]}"; do
  check "$program.exe is a Windows program" \
    test "$(head -c 2 "$top/$program.exe" 2>/dev/null)" = MZ
  text=$top/$program.txt
  check "$program.txt: every line ends in CR LF" every_line_crlf "$text"
  check "$program.txt: plain text, no overstriking or escape sequences" \
    lacks $'[\x08\x1b]' "$text"
  check "$program.txt: its NAME line" grep -qs "^ *$program - [a-z]" "$text"
done

readme=$top/README.txt
check "README.txt: every line ends in CR LF" every_line_crlf "$readme"
check "README.txt is doc/windows-readme.txt without its notes, in CR LF" \
  crlf_is "$readme" <(grep -v '^%%' "$root/doc/windows-readme.txt")
# Every file name it gives (a name with one of these endings, in a folder
# or not) but the player's own, which all begin with "tuesday".
names=$(tr -d '\r' <"$readme" | grep -oE '[A-Za-z0-9_\\-]*[A-Za-z0-9_-]\.(exe|txt|cap|dot|svg|png|pdf|html)\b' |
  grep -v '^tuesday' | sort -u)
missing=""
for name in $names; do
  [[ -f $top/${name//\\//} ]] || missing="$missing $name"
done
check "README.txt names no file that the zip lacks:${missing:- every one is there}" \
  test -z "$missing"
# names_both PROGRAM: README.txt names PROGRAM.exe and PROGRAM.txt.
names_both() { grep -q "\b$1\.exe\b" "$readme" && grep -q "\b$1\.txt\b" "$readme"; }
for program in "${programs[@]}"; do
  check "README.txt names $program.exe and its manual, $program.txt" names_both "$program"
done

check "LICENSE.txt is LICENSE in CR LF" crlf_is "$top/LICENSE.txt" "$root/LICENSE"
check "map-pictures.txt is doc/map-pictures.txt in CR LF" \
  crlf_is "$top/map-pictures.txt" "$root/doc/map-pictures.txt"
for capture in sample.cap sample-next.cap; do
  check "examples/$capture is the example, byte for byte" \
    cmp -s "$top/examples/$capture" "$root/examples/$capture"
done

finish "The zip"
