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
# pictures (found through pkg-config), CLI11, the companions' option parser
# (headers only, also for the Windows build), and for korvaxen-map's page
# zlib, which packs its data, and d3, whose zoom and quadtree its script uses.
packages="cmake ninja-build g++ pkg-config libgraphviz-dev libcli11-dev zlib1g-dev node-d3"
tests=no
if [ "${1:-}" = "--tests" ]; then
  # GoogleTest; groff and man for the manual pages' tests; rsvg-convert,
  # which reads the SVG maps in theirs, and Python, whose XML parser reads
  # them too; the terminfo library and database, whose terminal types the
  # capture reader's tests write for; lintian, which checks the Debian
  # package in its test; chromium, in which the map's page is tested, and Node.js, which
  # runs those tests with playwright-core from the npm registry.
  packages="$packages libgtest-dev groff-base man-db librsvg2-bin python3 libncurses-dev ncurses-term lintian chromium"
  tests=yes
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

# The page's tests need node and npm (Node.js's own packages carry npm; on
# a Debian without them, its packages nodejs and npm), and playwright-core
# as tests/page/package-lock.json pins it.
if [ "$tests" = yes ] && ! { command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; }; then
  missing="$missing nodejs npm"
fi

if [ -n "$missing" ]; then
  missing=$(printf '%s\n' $missing | sort -u | tr '\n' ' ')
  if [ "$install" = yes ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing Debian packages: $missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing || exit 1
  else
    echo "Missing: $missing" >&2
    echo "On Debian install them with: apt-get install $missing" >&2
    exit 1
  fi
fi

if [ "$tests" = yes ]; then
  page_tests=$(cd "$(dirname "$0")/../tests/page" && pwd)
  lock=$page_tests/package-lock.json
  installed=$page_tests/node_modules/.package-lock.json
  # Installed again whenever the lockfile is newer than what was installed.
  if ! [ -f "$installed" ] || [ "$lock" -nt "$installed" ]; then
    if [ "$install" = yes ]; then
      echo "Installing the page tests' npm packages (npm ci in $page_tests)"
      (cd "$page_tests" && npm ci --no-audit --no-fund --loglevel=error) || exit 1
    else
      echo "Missing: playwright-core for the page's tests" >&2
      echo "Install it with: (cd $page_tests && npm ci)" >&2
      exit 1
    fi
  fi
fi
exit 0
