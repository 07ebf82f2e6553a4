# Benchmarks: the whole-program runs of the performance goals and the
# microbenchmarks of the hot paths, built in release mode in the bench preset
# (build/bench). The synthetic captures are generated under build/bench/data.
# BENCH_RUNS sets how many times each whole-program run is repeated (best
# of them counts).

.PHONY: bench bench-build

bench-build:
	@scripts/check-deps.sh libbenchmark-dev
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)

bench: bench-build
	bench/run_bench.sh build/bench
