# Reliability checks: the test suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the test suite under ThreadSanitizer (the
# capture is read and the report written on threads of their own), the
# capture fuzzer, allocation-failure injection and valgrind memcheck.
# `make ci-reliability` runs them all in that order.

FUZZ_SECONDS ?= 60
FUZZ_CI_SECONDS := 60
ASAN_TEST_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: asan test-asan tsan test-tsan fuzz-build fuzz fuzz-ci test-alloc memcheck ci-reliability

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# The whole test suite, the injection executable included, under the sanitizers.
test-asan: asan
	ctest --preset asan -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)

# The whole test suite, the injection executable included, under ThreadSanitizer.
test-tsan: tsan
	ctest --preset tsan -j $(JOBS)

# libFuzzer and the sanitizer runtimes for clang come in libclang-rt-14-dev;
# like `deps`, the check installs what is missing when run as root (in CI).
fuzz-build: deps
	@scripts/check-deps.sh --install clang libclang-rt-14-dev
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	scripts/run-fuzz.sh $(FUZZ_SECONDS) build/fuzz

fuzz-ci: fuzz-build
	scripts/run-fuzz.sh $(FUZZ_CI_SECONDS) build/fuzz

# Every allocation of a small complete run made to fail in turn, in the debug
# build and again under the sanitizers.
test-alloc: debug asan
	build/debug/tests/korvaxen_alloc_tests
	$(ASAN_TEST_ENV) build/asan/tests/korvaxen_alloc_tests

memcheck: debug
	@scripts/check-deps.sh --install valgrind
	scripts/memcheck.sh build/debug/korvaxen

ci-reliability:
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) fuzz-ci
	$(MAKE) test-alloc
	$(MAKE) memcheck
