#!/usr/bin/env bash
# Installs what the Windows cross-build and its wine test run need:
#   g++-mingw-w64-x86-64  MinGW-w64 GCC (posix and win32 thread variants)
#   googletest            GoogleTest's sources, compiled for Windows with the
#                         unit tests
#   wine64                runs the built .exe files (/usr/lib/wine/wine64)
#   libz-mingw-w64-dev    zlib for Windows, which packs korvaxen-map's page
#   node-d3               d3, which korvaxen-map's page embeds (read at build
#                         time, as in the native build)
# Safe to run again: packages already installed are left alone, and apt is
# not touched at all when nothing is missing.
set -euo pipefail

packages=(g++-mingw-w64-x86-64 googletest wine64 libz-mingw-w64-dev node-d3)

is_installed() {
  dpkg -s "$1" 2>/dev/null | grep -qx 'Status: install ok installed'
}

fail() {
  echo "install-windows-deps: $*" >&2
  exit 1
}

if ! command -v dpkg >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  fail "dpkg/apt-get not found; install these packages by hand: ${packages[*]}"
fi

missing=()
for p in "${packages[@]}"; do
  is_installed "$p" || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "install-windows-deps: already installed: ${packages[*]}"
else
  if [[ $(id -u) -ne 0 ]]; then
    fail "cannot install ${missing[*]}: must run as root" \
      "(e.g. sudo $0, or apt-get install ${missing[*]})"
  fi
  echo "install-windows-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get update -q; then
    fail "cannot install ${missing[*]}: apt-get update failed"
  fi
  # Recommends would add wine32, fonts, audio and GL libraries; a console
  # program under wine64 needs none of them.
  if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    fail "cannot install ${missing[*]}: apt-get install failed"
  fi
  for p in "${missing[@]}"; do
    is_installed "$p" || fail "package $p is still not installed after apt-get install"
  done
fi

# The packages can be present while a tool is not (e.g. a broken install).
for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-gcc; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool not found although g++-mingw-w64-x86-64 is installed"
done
for tool in /usr/lib/wine/wine64 /usr/lib/wine/wineserver; do
  [[ -x $tool ]] || fail "$tool not found although wine64 is installed"
done
