# A thin layer over the CMake presets. `make run` and `make test` are all a
# player or a developer needs on a fresh machine.
#
#   make            builds the four programs, korvaxen, korvaxen-route,
#                   korvaxen-map and korvaxen-find, into build/release
#   make run [CAPTURE=FILE] [REPORT=FILE]
#                   builds the program alone (build/release) and shows the
#                   report of CAPTURE (default examples/sample.cap)
#   make test       builds the debug build with its tests and runs every test
#                   but the slow ones (CTest label "slow")
#   make test-slow  the slow ones: captures and reports of many megabytes, the
#                   Debian package, the Windows build under wine
#   make test-all   every test, as CI runs them
#
# The test targets print only the failing tests, with their output, and one
# line of summary; CTest's log holds every test's output. JOBS (default: the
# number of cores) is how many compilers and tests run at once.
#
# A build folder is configured once, quietly (only CMake's warnings and errors
# are shown); after that the build itself runs CMake again when a
# CMakeLists.txt changes. With KORVAXEN_WARNINGS_AS_ERRORS=ON in the
# environment of that first configure, every warning is an error (CI does
# so); `make clean` starts afresh.

CAPTURE ?= examples/sample.cap
REPORT ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-slow test-all debug clean deps test-deps format format-check FORCE

all: build

# What the programs' build needs, and what the tests need besides.
deps:
	@scripts/check-deps.sh --install

test-deps:
	@scripts/check-deps.sh --install --tests

# Configures build/PRESET the first time, and again when the presets change.
# The builds with tests need the tests' tools too.
build/debug/build.ninja build/asan/build.ninja build/tsan/build.ninja: | test-deps
build/%/build.ninja: CMakePresets.json | deps
	@mkdir -p build
	@echo "Configuring build/$* (once)"
	@cmake --preset $* --log-level=WARNING >build/$*-configure.log
	@touch $@

# What a build says when all is well: nothing to do, or CMake's lines of a
# configure run again.
ROUTINE := ninja: no work to do\.|-- (Configuring|Generating) done|-- Build files have been written to: .*

# Builds all of build/PRESET: nothing is shown when it is up to date, only the
# compilers' messages otherwise. The file is touched whenever the build did
# something, so that what is made of the build (an installation, a package)
# is made again only then.
build/%/.built: build/%/build.ninja FORCE
	@out=$$(cd build/$* && ninja --quiet -j $(JOBS) 2>&1); status=$$?; \
	[ -z "$$out" ] || printf '%s\n' "$$out" | grep -vxE "$(ROUTINE)"; \
	[ $$status -eq 0 ] || exit $$status; \
	case "$$out" in *"ninja: no work to do."*) [ -f $@ ] || touch $@ ;; *) touch $@ ;; esac

build: build/release/.built

# The program alone, quietly, then its report and nothing else.
run: build/release/build.ninja
	@out=$$(cd build/release && ninja --quiet -j $(JOBS) korvaxen 2>&1); status=$$?; \
	[ -z "$$out" ] || printf '%s\n' "$$out" | grep -vxE "$(ROUTINE)"; \
	[ $$status -eq 0 ]
	@build/release/korvaxen "$(CAPTURE)" $(if $(REPORT),"$(REPORT)")

debug: build/debug/build.ninja
	cmake --build --preset debug -j $(JOBS)

# The tests build quietly and print only the failures, with their output,
# and a line of summary (scripts/run-tests.sh).
test: build/debug/.built
	@scripts/run-tests.sh build/debug --preset quick -j $(JOBS)

test-slow: build/debug/.built
	@scripts/run-tests.sh build/debug --preset slow -j $(JOBS)

test-all: build/debug/.built
	@scripts/run-tests.sh build/debug --preset debug -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build

FORCE:

# Further targets (sanitizers, fuzzing, benchmarks, packages, Windows) live in
# their own fragments.
-include mk/*.mk
