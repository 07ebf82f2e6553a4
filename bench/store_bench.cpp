// The store's operations on a store of N sectors, each with three warps, N up
// to all 65535 numbers, with their complexity over N: every operation must
// come out O(1). The fit is made against O(1) (against O(N) for the sort);
// its RMS tells how far the times stray from it.
//
// The complexity runs visit the sectors in the order they were created, with
// warps to the sectors that follow, so that the fit measures the work that
// an operation does and not the size of the cache: a hidden walk over the
// store would still show as O(N). The Random runs at 65535 sectors visit
// random sectors with warps to random sectors, as a long capture does; their
// time is what the cache misses cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "store/sector_store.h"

namespace {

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

// Empties the store and fills it with sectors 1..n, each with three warps:
// created in random order with random targets, or in order with warps to
// the next three sectors.
void build_store(std::uint32_t n, bool random) {
  free_all_sectors();
  std::vector<std::uint16_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = static_cast<std::uint16_t>(i + 1);
  if (random) {
    for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[mix(i) % i]);
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    SectorNode* node = new_sector(order[i]);
    for (std::uint32_t w = 1; w <= 3; ++w) {
      std::uint64_t to = random ? mix(3 * i + w + 7 * SEQUENCE) : order[i] + w - 1;
      add_warp(node, static_cast<std::uint16_t>(1 + to % n));
    }
  }
}

struct Setup {
  std::uint32_t n;
  bool random;
  Visits visits;
  explicit Setup(benchmark::State& state)
      : n(static_cast<std::uint32_t>(state.range(0))),
        random(state.range(1) != 0),
        visits(n, random) {
    build_store(n, random);
  }
  Setup(const Setup&) = delete;
  Setup& operator=(const Setup&) = delete;
  ~Setup() { free_all_sectors(); }
};

void count(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FindSector(benchmark::State& state) {
  Setup setup(state);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(find_sector(setup.visits.number(i++)));
  count(state);
}

// A display replacing a record the long way: delete_sector, new_sector and
// three add_warp.
void BM_DeleteNewSector(benchmark::State& state) {
  Setup setup(state);
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint16_t number = setup.visits.number(i);
    delete_sector(find_sector(number));
    SectorNode* node = new_sector(number);
    for (int w = 0; w < 3; ++w) add_warp(node, setup.visits.target(3 * i + w));
    ++i;
  }
  count(state);
}

// The same replacement as the display reader does it: renew_sector and three
// add_warp.
void BM_RenewSector(benchmark::State& state) {
  Setup setup(state);
  std::size_t i = 0;
  for (auto _ : state) {
    SectorNode* node = renew_sector(find_sector(setup.visits.number(i)));
    for (int w = 0; w < 3; ++w) add_warp(node, setup.visits.target(3 * i + w));
    ++i;
  }
  count(state);
}

// new_sector of a number that warps of other sectors name, then
// delete_sector: both walk the warps of the number.
void BM_NewDeleteNamedSector(benchmark::State& state) {
  Setup setup(state);
  // The visited sectors are taken out first; other sectors' warps still name
  // their numbers.
  for (std::uint16_t number : setup.visits.numbers) {
    if (SectorNode* node = find_sector(number)) delete_sector(node);
  }
  std::size_t i = 0;
  for (auto _ : state) delete_sector(new_sector(setup.visits.number(i++)));
  count(state);
}

// add_warp alone; the store grows by one warp per iteration, hence the fixed
// count. In order, the warps go to the first 1024 sectors in turn, so that
// the tails they append to stay in the cache at every N; at random, to any.
void BM_AddWarp(benchmark::State& state) {
  Setup setup(state);
  std::vector<SectorNode*> nodes;
  for (std::uint16_t number : setup.visits.numbers) nodes.push_back(find_sector(number));
  std::size_t mask = setup.random ? SEQUENCE - 1 : 1023;
  std::size_t i = 0;
  for (auto _ : state) {
    add_warp(nodes[i & mask], setup.visits.target(i));
    ++i;
  }
  count(state);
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
STORE_BENCHMARK(BM_DeleteNewSector);
STORE_BENCHMARK(BM_RenewSector);
STORE_BENCHMARK(BM_NewDeleteNamedSector);
BENCHMARK(BM_AddWarp)
    ->Apply(in_order)
    ->Iterations(1 << 20)
    ->Complexity(benchmark::o1)
    ->ArgNames({"n", "random"});
BENCHMARK(BM_AddWarp)->Apply(at_random)->Iterations(1 << 20)->ArgNames({"n", "random"});

// sort_sectors on a list in descending order, the worst case of a capture
// read from the highest sector down.
void BM_SortSectorsDescending(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  free_all_sectors();
  for (std::uint32_t number = n; number >= 1; --number) {
    new_sector(static_cast<std::uint16_t>(number));
  }
  std::vector<SectorNode*> nodes;
  for (auto _ : state) {
    state.PauseTiming();
    // Back into descending order: each record in turn to the head.
    nodes.clear();
    for (SectorNode* node = sector_head; node != nullptr; node = node->next) nodes.push_back(node);
    for (SectorNode* node : nodes) {
      if (node == sector_head) continue;
      unlink_sector(node);
      insert_sector(node, sector_head);
    }
    state.ResumeTiming();
    sort_sectors();
  }
  if (sector_head->number != 1) state.SkipWithError("not sorted");
  state.SetComplexityN(state.range(0));
  free_all_sectors();
}
BENCHMARK(BM_SortSectorsDescending)
    ->RangeMultiplier(4)
    ->Range(1024, 65535)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
