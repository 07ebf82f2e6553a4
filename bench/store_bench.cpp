// The store's operations on a store of N sectors, each with three warps, N up
// to all 65535 numbers, with their complexity over N: a lookup and a display
// applied must come out O(1), finishing a load and sorting O(N).
//
// The complexity runs visit the sectors in the order they were created, with
// warps to the sectors that follow, so that the fit measures the work that
// an operation does and not the size of the cache: a hidden walk over the
// store would still show as O(N). The Random runs at 65535 sectors visit
// random sectors with warps to random sectors, as a long capture does; their
// time is what the cache misses cost. BM_ApplyDisplays shows what applying a
// capture's displays costs on one thread and in parts on several.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "store/sector_batch.h"
#include "store/sector_loader.h"
#include "store/sector_store.h"

namespace {

// The wall time of `work`, for a benchmark timed by hand: what an iteration
// does around it (making and freeing a store) is not timed. (Pausing the
// timer for that cost more than some of the work timed.)
template <class Work>
double seconds_of(Work work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

constexpr std::size_t SEQUENCE = 1 << 16;  // a power of two: the index wraps with a mask
constexpr std::uint32_t ALL = 65535;

// The sectors that the operations visit and the targets of the warps they
// add: in order, or at random.
struct Visits {
  std::vector<std::uint16_t> numbers;
  std::vector<std::uint16_t> targets;

  Visits(std::uint32_t n, bool random) : numbers(SEQUENCE), targets(SEQUENCE) {
    for (std::size_t i = 0; i < SEQUENCE; ++i) {
      std::uint64_t at = random ? mix(i) : i;
      numbers[i] = static_cast<std::uint16_t>(1 + at % n);
      std::uint64_t to = random ? mix(i + SEQUENCE) : i / 3 + 1 + i % 3;
      targets[i] = static_cast<std::uint16_t>(1 + to % n);
    }
  }
  std::uint16_t number(std::size_t i) const { return numbers[i & (SEQUENCE - 1)]; }
  std::uint16_t target(std::size_t i) const { return targets[i & (SEQUENCE - 1)]; }
};

// Sectors 1..n, each with three warps: displayed in random order with
// random targets, or in order with warps to the next three sectors.
void fill(SectorLoader& loader, std::uint32_t n, bool random) {
  std::vector<std::uint16_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = static_cast<std::uint16_t>(i + 1);
  if (random) {
    for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[mix(i) % i]);
  }
  SectorBatch batch;
  for (std::uint32_t i = 0; i < n; ++i) {
    batch.display(order[i]);
    for (std::uint32_t w = 1; w <= 3; ++w) {
      std::uint64_t to = random ? mix(3 * i + w + 7 * SEQUENCE) : order[i] + w - 1;
      batch.warp(static_cast<std::uint16_t>(1 + to % n));
    }
  }
  loader.apply(batch.bytes());
}

// A store of N sectors and a loader that holds it, as while a capture is
// read.
struct Setup {
  std::uint32_t n;
  bool random;
  Visits visits;
  SectorStore store;
  std::unique_ptr<SectorLoader> loader;
  explicit Setup(benchmark::State& state)
      : n(static_cast<std::uint32_t>(state.range(0))),
        random(state.range(1) != 0),
        visits(n, random),
        loader(std::make_unique<SectorLoader>(store)) {
    fill(*loader, n, random);
  }
};

void count(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FindSector(benchmark::State& state) {
  Setup setup(state);
  setup.loader->finish();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(setup.store.find_sector(setup.visits.number(i++)));
  count(state);
}

// Displays that replace records, each with three warps, as the loader
// applies them: a batch of DISPLAYS_PER_BATCH of them per iteration, each
// replacing the record of a visited sector.
constexpr std::size_t DISPLAYS_PER_BATCH = 1024;

void BM_ReplaceRecords(benchmark::State& state) {
  Setup setup(state);
  std::vector<SectorBatch> batches(SEQUENCE / DISPLAYS_PER_BATCH);
  for (std::size_t i = 0; i < SEQUENCE; ++i) {
    SectorBatch& batch = batches[i / DISPLAYS_PER_BATCH];
    batch.display(setup.visits.number(i));
    for (int w = 0; w < 3; ++w) batch.warp(setup.visits.target(3 * i + w));
  }
  std::size_t i = 0;
  for (auto _ : state) setup.loader->apply(batches[i++ % batches.size()].bytes());
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * DISPLAYS_PER_BATCH));
}

// Store sizes for the complexity fit, visited in order; then every sector at
// random, without a fit.
void in_order(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1024, 4096, 16384, 65535}) b->Args({n, 0});
}
void at_random(benchmark::internal::Benchmark* b) { b->Args({ALL, 1}); }

#define STORE_BENCHMARK(name)                                                             \
  BENCHMARK(name)->Apply(in_order)->Complexity(benchmark::o1)->ArgNames({"n", "random"}); \
  BENCHMARK(name)->Apply(at_random)->ArgNames({"n", "random"})

STORE_BENCHMARK(BM_FindSector);
STORE_BENCHMARK(BM_ReplaceRecords);

// finish() of a load of N random sectors: every warp's target set and the
// list linked in number order, one pass over the index.
void BM_FinishLoading(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    SectorStore store;
    SectorLoader loader(store);
    fill(loader, n, true);
    state.SetIterationTime(seconds_of([&] { loader.finish(); }));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FinishLoading)
    ->RangeMultiplier(4)
    ->Range(1024, 65535)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Complexity(benchmark::oN);

// Displays that replace random records of a full universe, each with a
// port, a planet, fighters, three ships and three warps, applied by a loader
// of `range(0)` parts, each part on a thread of its own, as the parallel
// reading's appliers do.
void BM_ApplyDisplays(benchmark::State& state) {
  constexpr std::size_t DISPLAYS = 200000;
  auto parts = static_cast<std::size_t>(state.range(0));
  SectorBatch batch;
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    batch.display(static_cast<std::uint16_t>(1 + mix(i) % ALL));
    batch.port("Dock, Class 2 (BSB)");
    batch.planet("World (M)");
    batch.fighters("1,200 (Rogue Mercenaries) [Offensive]");
    for (std::size_t ship = 0; ship < 3; ++ship) batch.ship(ship, "  Pilot, w/ 300 ftrs, in Hull");
    for (std::size_t w = 0; w < 3; ++w) {
      batch.warp(static_cast<std::uint16_t>(1 + mix(i * 3 + w + SEQUENCE) % ALL));
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<SectorStore>();
    auto loader = std::make_unique<SectorLoader>(*store, parts);
    fill(*loader, ALL, true);
    state.ResumeTiming();
    std::vector<std::thread> threads;
    for (std::size_t part = 0; part < parts; ++part) {
      threads.emplace_back([&, part] { loader->apply_part(part, batch.bytes()); });
    }
    for (auto& thread : threads) thread.join();
    state.PauseTiming();
    loader.reset();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * DISPLAYS));
}
BENCHMARK(BM_ApplyDisplays)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
