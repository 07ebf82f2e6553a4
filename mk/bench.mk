# Benchmarks: the whole-program runs of the performance goals and the
# microbenchmarks of the hot paths, built in release mode in the bench preset
# (build/bench). The synthetic captures are generated under build/bench/data.
# BENCH_RUNS sets how many times each whole-program run is repeated (best
# of them counts).

.PHONY: bench bench-build bench-deps

bench-build: bench-deps build/bench/build.ninja
	cmake --build --preset bench -j $(JOBS)

bench-deps:
	@scripts/check-deps.sh libbenchmark-dev

build/bench/build.ninja: | bench-deps

bench: bench-build
	bench/run_bench.sh build/bench
