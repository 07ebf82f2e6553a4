# Benchmarks: the whole-program runs of the performance goals and the
# microbenchmarks of the hot paths, built in release mode in the bench preset
# (build/bench). The synthetic captures are generated under build/bench/data.
# hyperfine times the whole-program runs: BENCH_RUNS sets how many times each
# is repeated (the least time counts); GNU time measures their peak memory.
# Google Benchmark (libbenchmark-dev) runs the microbenchmarks, python3 reads
# hyperfine's exports, libpng (libpng-dev) reads a map's PNG picture for
# bench/map_bench.sh. bench/run_bench.sh tells the rest.

.PHONY: bench bench-build bench-deps

bench-build: bench-deps build/bench/build.ninja
	cmake --build --preset bench -j $(JOBS)

bench-deps:
	@scripts/check-deps.sh --install libbenchmark-dev libpng-dev hyperfine time python3

build/bench/build.ninja: | bench-deps

bench: bench-build
	bench/run_bench.sh build/bench
