# Windows: the mingw-w64 cross build with its tests, their run under wine
# through CTest, and the zip from CPack.
#
#   make windows          build/windows: korvaxen.exe (statically linked), its
#                         companions and the test programs
#   make test-windows     the Windows build's tests under wine
#                         (ctest --preset windows): the unit tests, the
#                         program's runs, the console's code pages and the
#                         program's imports
#   make package-windows  $(PACKAGE_DIR)/korvaxen-<version>-windows-x86_64.zip
#                         (cpack --preset windows-zip): the programs, their
#                         manual pages as plain text, the players' README,
#                         LICENSE, how to draw a .dot map and the sample
#                         capture, all text in CR LF; also made by
#                         `make package`, again only when the Windows build
#                         changed
#   make test-package-windows
#                         package-windows, then its contents checked by
#                         scripts/test-windows-zip.sh
#   make ci-windows       test-windows and test-package-windows
#
# `cmake --workflow --preset windows` builds, tests and packages in one
# command; the debug build's test "windows" (label "slow") runs it and then
# scripts/test-windows-zip.sh.
#
# Every target here first installs mingw-w64, wine64 and GoogleTest's sources
# when they are missing (scripts/install-windows-deps.sh, which needs root
# for that and otherwise names the Debian packages to install), as `make
# build` does for the native tools. See doc/windows.md.

PACKAGE_DIR ?= build/package
VERSION := $(shell sed -n 's/^project.korvaxen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
WINDOWS_ZIP := $(PACKAGE_DIR)/korvaxen-$(VERSION)-windows-x86_64.zip

.PHONY: windows-deps windows test-windows package-windows test-package-windows ci-windows package

windows-deps:
	@scripts/install-windows-deps.sh

build/windows/build.ninja: | windows-deps

windows: build/windows/.built

test-windows: windows
	@scripts/run-tests.sh build/windows --preset windows -j $(JOBS)

package: package-windows

package-windows: $(WINDOWS_ZIP)

$(WINDOWS_ZIP): build/windows/.built
	@rm -rf "$(PACKAGE_DIR)/_CPack_Packages"
	cpack --preset windows-zip -B "$(abspath $(PACKAGE_DIR))"
	@rm -rf "$(PACKAGE_DIR)/_CPack_Packages"

test-package-windows: package-windows
	scripts/test-windows-zip.sh "$(WINDOWS_ZIP)"

ci-windows: test-windows test-package-windows
