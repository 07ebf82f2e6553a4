# Windows: the mingw-w64 cross build, its test run under wine, and its zip.
#
#   make windows          build/windows/korvaxen.exe, statically linked
#   make test-windows     cross-builds, then runs the .exe under wine over the
#                         golden captures, the usage text, the failures, file
#                         names and the console code pages
#                         (scripts/windows/run-windows-tests.py); the native
#                         release build supplies the expected usage text and
#                         the reference reports
#   make package-windows  $(PACKAGE_DIR)/korvaxen-<version>-windows-x86_64.zip:
#                         korvaxen.exe, the manual as plain text, README and
#                         LICENSE, all text in CR LF; also built by
#                         `make package`
#   make ci-windows       test-windows (kept as the CI step's name)
#
# Every target here first installs mingw-w64 and wine64 when they are missing
# (scripts/install-windows-deps.sh, which needs root for that and otherwise
# names the Debian packages to install), as `make build` does for the native
# tools.
#
# See doc/windows.md.

PACKAGE_DIR ?= build/package
WINDOWS_BUILD := build/windows
WINDOWS_EXE := $(WINDOWS_BUILD)/korvaxen.exe
WINDOWS_STAGE := $(WINDOWS_BUILD)/stage
# The manual is rendered without bold, underline or colour; the bullets that
# grotty still draws by overstriking ("+", backspace, "o") keep only the "o".
# Time stamp of the files in the zip: the last commit, so that the same
# sources give the same zip.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || date +%s)

.PHONY: windows-deps windows test-windows package-windows ci-windows package

windows-deps:
	scripts/install-windows-deps.sh

windows: windows-deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

test-windows: windows deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target korvaxen
	scripts/windows/run-windows-tests.py \
	  --exe $(WINDOWS_EXE) --native build/release/korvaxen --data tests/data \
	  --golden examples/sample.cap=tests/data/example_sample.report

package: package-windows

package-windows: windows
	@for f in doc/korvaxen.1 README.md LICENSE; do \
	  [ -f "$$f" ] || { echo "package-windows: $$f is missing" >&2; exit 1; }; \
	done
	@command -v zip >/dev/null || { echo "package-windows: zip not found (apt-get install zip)" >&2; exit 1; }
	@set -e; \
	version=$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS_BUILD)/CMakeCache.txt); \
	[ -n "$$version" ] || { echo "package-windows: no project version in $(WINDOWS_BUILD)/CMakeCache.txt" >&2; exit 1; }; \
	name=korvaxen-$$version-windows-x86_64; \
	dir=$(WINDOWS_STAGE)/$$name; \
	rm -rf $(WINDOWS_STAGE); mkdir -p $$dir $(PACKAGE_DIR); \
	cp $(WINDOWS_EXE) $$dir/korvaxen.exe; \
	if command -v groff >/dev/null; then \
	  groff -man -Tascii -P-c -P-b -P-u doc/korvaxen.1 >$$dir/manual; \
	elif command -v man >/dev/null; then \
	  MANWIDTH=80 MAN_KEEP_FORMATTING= man -P cat -l doc/korvaxen.1 >$$dir/manual; \
	else \
	  echo "package-windows: neither groff nor man can render doc/korvaxen.1" >&2; exit 1; \
	fi; \
	[ -s $$dir/manual ] || { echo "package-windows: the manual rendered empty" >&2; exit 1; }; \
	sed 's/.\x08//g' $$dir/manual >$$dir/korvaxen.txt.lf; rm $$dir/manual; \
	cp README.md $$dir/README.txt.lf; \
	cp LICENSE $$dir/LICENSE.txt.lf; \
	for f in $$dir/*.lf; do sed 's/\r*$$/\r/' "$$f" >"$${f%.lf}"; rm "$$f"; done; \
	touch -d @$(SOURCE_DATE_EPOCH) $$dir $$dir/*; \
	zipfile=$$(cd $(PACKAGE_DIR) && pwd)/$$name.zip; \
	rm -f $$zipfile; \
	(cd $(WINDOWS_STAGE) && zip -q -X -9 $$zipfile \
	  $$name/ $$name/korvaxen.exe $$name/korvaxen.txt $$name/README.txt $$name/LICENSE.txt); \
	echo "package-windows: $(PACKAGE_DIR)/$$name.zip"; \
	if command -v unzip >/dev/null; then unzip -l $$zipfile; fi

ci-windows: test-windows
