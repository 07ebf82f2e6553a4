# Installation and the Debian package.
#
#   make install [PREFIX=/usr/local] [DESTDIR=/some/root]
#       installs the stripped programs, as the package holds them
#       (cmake --install --strip), and share/man/man1/korvaxen.1 under
#       $(DESTDIR)$(PREFIX); again only when the release build changed or an
#       installed file is gone
#   make package
#       the Debian package $(PACKAGE_DIR)/korvaxen_<version>_<architecture>.deb
#       (cpack --preset deb) and the Windows zip (mk/windows.mk); each made
#       again only when its build changed
#   make test-package
#       builds the package and checks it (scripts/test-package.sh): a clean
#       lintian run, then what lintian cannot know: version, file list, and
#       the programs and manual pages it holds, extracted into a scratch
#       folder. Run as root with KORVAXEN_DPKG_INSTALL=1, it also installs
#       the package with dpkg -i and removes it again with dpkg -r. (The
#       debug build's test "package.deb", label "slow", checks a package of
#       its own build.) lintian comes with the tests' tools (make test-deps).

PREFIX ?= /usr/local
DESTDIR ?=
PACKAGE_DIR ?= build/package
VERSION := $(shell sed -n 's/^project.korvaxen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB := $(PACKAGE_DIR)/korvaxen_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null).deb
# What the last installation to this place installed (CMake's manifest).
INSTALLED := build/release/installed-$(shell printf '%s' '$(DESTDIR)|$(PREFIX)' | cksum | cut -d' ' -f1).txt

.PHONY: install package package-deb test-package

install: build/release/.built
	@if [ "$(INSTALLED)" -nt build/release/.built ] && \
	    xargs -d '\n' -r ls -d -- <"$(INSTALLED)" >/dev/null 2>&1; then \
	  echo "make install: $(DESTDIR)$(PREFIX) is up to date"; \
	else \
	  DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)" --strip && \
	  cp build/release/install_manifest.txt "$(INSTALLED)"; \
	fi

package: package-deb

package-deb: $(DEB)

$(DEB): build/release/.built
	@rm -rf "$(PACKAGE_DIR)/_CPack_Packages" "$(PACKAGE_DIR)"/*.deb
	cpack --preset deb -B "$(abspath $(PACKAGE_DIR))"
	@rm -rf "$(PACKAGE_DIR)/_CPack_Packages"

test-package: package-deb | test-deps
	scripts/test-package.sh "$(DEB)"
