#!/bin/sh
# Checks that the tools and libraries of the build are there; names the
# Debian package of each one that is missing. With --install (as root) it
# installs the missing packages instead.
set -u
install=no
[ "${1:-}" = "--install" ] && install=no_wait && install=yes

missing=""
need() { # command-or-file package
  case "$1" in
    /*) [ -e "$1" ] ;;
    *) command -v "$1" >/dev/null 2>&1 ;;
  esac || missing="$missing $2"
}
need cmake cmake
need ninja ninja-build
need g++ g++
need /usr/include/gtest/gtest.h libgtest-dev
need /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake libgtest-dev

[ -z "$missing" ] && exit 0
# Each package once.
missing=$(printf '%s\n' $missing | sort -u | tr '\n' ' ')
if [ "$install" = yes ] && [ "$(id -u)" = 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing && exit 0
fi
echo "Missing Debian packages: $missing" >&2
echo "Install them with: apt-get install $missing" >&2
exit 1
