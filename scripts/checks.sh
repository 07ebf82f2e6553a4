# shellcheck shell=bash
# What the checks of the packages share (scripts/test-package.sh and
# scripts/test-windows-zip.sh source it): one line per check, "ok   - ..."
# or "FAIL - ...", and the tally at the end. Sets root (the clone), version
# (the project's), programs and scratch (a folder removed on exit).
#
#   check DESCRIPTION COMMAND...   passes when the command succeeds
#   pass DESCRIPTION, fail DESCRIPTION
#   indent                         the standard input, set off under a check
#   die MESSAGE                    ends the script with status 2: no check ran
#   finish WHAT                    "WHAT is good." and status 0, or the
#                                  number of failed checks and status 1

prog=${0##*/}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The programs the packages ship, each with its manual page (read by the
# scripts that source this file): korvaxen and every companion, korvaxen
# first. The build's own tests name the companions that korvaxen_companion()
# made (KORVAXEN_COMPANIONS, "route,map,find"), so a companion without its
# page fails the check; run by hand, the companions are those whose page is
# in doc/.
# shellcheck disable=SC2034
programs=(korvaxen)
if [[ -n ${KORVAXEN_COMPANIONS:-} ]]; then
  IFS=, read -r -a companion_names <<<"$KORVAXEN_COMPANIONS"
  for name in "${companion_names[@]}"; do
    programs+=("korvaxen-$name")
  done
else
  for page in "$root"/doc/korvaxen-*.1; do
    page=${page##*/}
    programs+=("${page%.1}")
  done
fi

failures=0
pass() { printf 'ok   - %s\n' "$1"; }
fail() {
  printf 'FAIL - %s\n' "$1"
  failures=$((failures + 1))
}
check() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
die() {
  echo "$prog: $*" >&2
  exit 2
}
indent() { sed 's/^/       /'; }
finish() {
  if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1 is good."
}

version=$(sed -n 's/^project(korvaxen VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ -n $version ]] || die "no version in CMakeLists.txt"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvaxen-${prog%.sh}.XXXXXX") || die "no scratch folder"
trap 'rm -rf "$scratch"' EXIT
