#!/bin/sh
# Checks that what the build and the tests need is installed, and names the
# Debian package of each piece that is missing. With --install, run as root,
# it installs the missing packages instead. Extra package names may follow.
set -u
install=no
if [ "${1:-}" = "--install" ]; then
  install=yes
  shift
fi

missing=""
have_package() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}
for package in cmake ninja-build g++ libgtest-dev groff-base man-db "$@"; do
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
