#!/usr/bin/env bash
# Runs a Windows program under wine for CTest: the emulator of the windows
# preset (CMAKE_CROSSCOMPILING_EMULATOR), for the test programs' discovery,
# their cases and every other test of that build.
#
#   wine-run.sh [--prefix DIR] [--terminal] PROGRAM.exe [ARGUMENTS...]
#
#   --prefix DIR   the wine prefix (default $KORVAXEN_WINEPREFIX, else
#                  ~/.cache/korvaxen/wineprefix); made on first use, which
#                  takes a few seconds
#   --terminal     runs wine on a pseudo-terminal (script(1)), so that the
#                  program has a console; its output arrives as the terminal
#                  shows it
#
# Ends with the program's exit status.
#
# Wine starts its services with the first program of a session, and they keep
# that program's standard streams open as long as they live: a first run
# whose output is read through a pipe (CTest reads every test's so) would
# seem to hang until the session ends. So the first run of a session starts
# a wine server that outlives its last program by a minute, with every stream
# detached, and makes a first run of its own, detached too; the runs after it
# find the services running. A lock keeps two first runs apart.
set -euo pipefail

WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
prefix=${KORVAXEN_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/korvaxen/wineprefix}
terminal=no
while (($# > 0)); do
  case $1 in
    --prefix)
      prefix=$2
      shift 2
      ;;
    --terminal)
      terminal=yes
      shift
      ;;
    *) break ;;
  esac
done
(($# > 0)) || {
  echo "usage: wine-run.sh [--prefix DIR] [--terminal] PROGRAM.exe [ARGUMENTS...]" >&2
  exit 2
}
for tool in "$WINE" "$WINESERVER"; do
  [[ -x $tool ]] || {
    echo "wine-run.sh: $tool not found (scripts/install-windows-deps.sh installs wine64)" >&2
    exit 2
  }
done

mkdir -p "$prefix"
export WINEPREFIX=$(cd "$prefix" && pwd)
# No windows and no dialogs, which would wait for a click; wine's own
# messages off; no .NET or HTML engine installers when the prefix is made.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Pins the ANSI code page, in which the program takes its names, to 1252.
export LC_ALL=C.UTF-8

{
  flock 9
  # Fails with status 2, and changes nothing, while a server runs for the
  # prefix; it forks into the background otherwise.
  if "$WINESERVER" -p60 </dev/null >/dev/null 2>&1 9>&-; then
    # Without a debugger an unhandled exception ends the program at once with
    # a failing status, instead of a register dump and perhaps status 0.
    "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      /v Debugger /t REG_SZ /d '' /f </dev/null >/dev/null 2>&1 9>&- || {
      echo "wine-run.sh: wine does not start with the prefix $WINEPREFIX" >&2
      exit 2
    }
  fi
} 9>"$WINEPREFIX/.korvaxen-session.lock"

if [[ $terminal == yes ]]; then
  command=$(printf '%q ' "$WINE" "$@")
  # script's own standard input is left empty, so that it never takes the
  # terminal of whoever runs the tests.
  exec script --quiet --return --command "$command" /dev/null </dev/null
fi
exec "$WINE" "$@"
