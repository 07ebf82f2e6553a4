# Reliability checks: the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the test suite under ThreadSanitizer (the
# capture is read and the report written on threads of their own), the
# capture fuzzer, allocation-failure injection and valgrind memcheck.
# `make ci-reliability` runs them all in that order.

FUZZ_SECONDS ?= 60
FUZZ_CI_SECONDS := 60
ASAN_TEST_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: asan test-asan tsan test-tsan fuzz-deps fuzz-build fuzz fuzz-ci test-alloc memcheck ci-reliability

asan: build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)

# The whole test suite, the injection executable included, under the
# sanitizers (not the package and the Windows build, which the debug build
# runs).
test-asan: build/asan/.built
	@scripts/run-tests.sh build/asan --preset asan -j $(JOBS)

tsan: build/tsan/build.ninja
	cmake --build --preset tsan -j $(JOBS)

# The whole test suite, the injection executable included, under
# ThreadSanitizer (not the package and the Windows build).
test-tsan: build/tsan/.built
	@scripts/run-tests.sh build/tsan --preset tsan -j $(JOBS)

# libFuzzer and the sanitizer runtimes for clang come in libclang-rt-14-dev;
# like `deps`, the check installs what is missing when run as root (in CI).
fuzz-build: fuzz-deps build/fuzz/build.ninja
	cmake --build --preset fuzz -j $(JOBS)

fuzz-deps: deps
	@scripts/check-deps.sh --install clang libclang-rt-14-dev

build/fuzz/build.ninja: | fuzz-deps

fuzz: fuzz-build
	scripts/run-fuzz.sh $(FUZZ_SECONDS) build/fuzz

fuzz-ci: fuzz-build
	scripts/run-fuzz.sh $(FUZZ_CI_SECONDS) build/fuzz

# Every allocation of a small complete run made to fail in turn, in the debug
# build and again under the sanitizers.
test-alloc: debug asan
	build/debug/tests/korvaxen_alloc_tests
	$(ASAN_TEST_ENV) build/asan/tests/korvaxen_alloc_tests

# The cases of label "memcheck" (tests/memcheck/CMakeLists.txt, which holds
# valgrind's options) under CTest's memory check. CTest counts valgrind's
# findings as defects without failing the test of a run that ends with its
# failure message, so any defect in a log fails the check here.
MEMCHECK_LOGS := build/debug/Testing/Temporary/MemoryChecker.*.log

memcheck: debug
	@scripts/check-deps.sh --install valgrind
	@rm -f $(MEMCHECK_LOGS)
	ctest --test-dir build/debug -T memcheck -L memcheck -j $(JOBS) --output-on-failure \
	  --overwrite MemoryCheckCommand=$$(command -v valgrind)
	@for log in $(MEMCHECK_LOGS); do \
	  if [ -s "$$log" ]; then echo "memcheck: valgrind found errors:" >&2; cat "$$log" >&2; exit 1; fi; \
	done; echo "memcheck: no leak, no error"

ci-reliability:
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) fuzz-ci
	$(MAKE) test-alloc
	$(MAKE) memcheck
