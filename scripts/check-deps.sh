#!/bin/sh
# Checks that what the programs' build needs is installed, and names the
# Debian package of each piece that is missing. With --install, run as root,
# it installs the missing packages instead. With --tests, what the tests
# need as well. Extra package names may follow.
#
#   scripts/check-deps.sh [--install] [--tests] [PACKAGE...]
set -u
install=no
if [ "${1:-}" = "--install" ]; then
  install=yes
  shift
fi
# The programs: the compilers, Graphviz, which draws korvaxen-map's
# pictures (found through pkg-config), and CLI11, the companions' option
# parser (headers only, also for the Windows build).
packages="cmake ninja-build g++ pkg-config libgraphviz-dev libcli11-dev"
if [ "${1:-}" = "--tests" ]; then
  # GoogleTest; groff and man for the manual pages' tests; rsvg-convert,
  # which reads the SVG maps in theirs, and Python, whose XML parser reads
  # them too; the terminfo library and database, whose terminal types the
  # capture reader's tests write for; lintian, which checks the Debian
  # package in its test.
  packages="$packages libgtest-dev groff-base man-db librsvg2-bin python3 libncurses-dev ncurses-term lintian"
  shift
fi

missing=""
have_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}
for package in $packages "$@"; do
  if command -v dpkg-query >/dev/null 2>&1; then
    have_package "$package" || missing="$missing $package"
  fi
done
# Without dpkg, at least the commands must be there.
for tool in cmake ninja c++; do
  command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
done

[ -z "$missing" ] && exit 0
missing=$(printf '%s\n' $missing | sort -u | tr '\n' ' ')
if [ "$install" = yes ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "Installing missing Debian packages: $missing"
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing && exit 0
fi
echo "Missing: $missing" >&2
echo "On Debian install them with: apt-get install $missing" >&2
exit 1
