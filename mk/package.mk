# Installation and the Debian package.
#
#   make install [PREFIX=/usr/local] [DESTDIR=/some/root]
#       installs bin/korvaxen and share/man/man1/korvaxen.1 under
#       $(DESTDIR)$(PREFIX)
#   make package
#       builds the release binary and the Debian package
#       $(PACKAGE_DIR)/korvaxen_<version>_<architecture>.deb
#   make test-package
#       builds the package and checks it: control fields, file list, and the
#       program and manual page it holds, extracted into a scratch folder.
#       Run as root with KORVAXEN_DPKG_INSTALL=1, it also installs the package
#       with dpkg -i and removes it again with dpkg -r.

PREFIX ?= /usr/local
DESTDIR ?=
PACKAGE_DIR ?= build/package

.PHONY: install package test-package

install: build
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

package: build
	rm -rf "$(PACKAGE_DIR)/_CPack_Packages" "$(PACKAGE_DIR)"/*.deb
	cpack --config build/release/CPackConfig.cmake -G DEB -B "$(PACKAGE_DIR)"

test-package: package
	scripts/test-package.sh "$(PACKAGE_DIR)"
