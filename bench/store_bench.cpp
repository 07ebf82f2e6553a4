// The store's operations on a store of N sectors, each with three warps to
// random sectors, N up to all 65535 numbers. Each benchmark reports its
// complexity over N: every operation must come out O(1).
//
// The numbers are visited in a fixed random order, so that the larger stores
// pay the cache misses that a long capture pays.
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

// `count` numbers drawn from 1..n.
std::vector<std::uint16_t> random_numbers(std::uint32_t n, std::size_t count, std::uint64_t seed) {
  std::vector<std::uint16_t> numbers(count);
  for (std::size_t i = 0; i < count; ++i) {
    numbers[i] = static_cast<std::uint16_t>(1 + mix(seed + i) % n);
  }
  return numbers;
}

constexpr std::size_t SEQUENCE = 1 << 16;  // a power of two: the index wraps with a mask

// Empties the store and fills it with sectors 1..n in random order, each with
// three warps into 1..n.
void build_store(std::uint32_t n) {
  free_all_sectors();
  std::vector<std::uint16_t> order(n);
  for (std::uint32_t i = 0; i < n; ++i) order[i] = static_cast<std::uint16_t>(i + 1);
  for (std::uint32_t i = n; i > 1; --i) std::swap(order[i - 1], order[mix(i) % i]);
  std::vector<std::uint16_t> targets = random_numbers(n, 3 * std::size_t{n}, 99);
  for (std::uint32_t i = 0; i < n; ++i) {
    SectorNode* node = new_sector(order[i]);
    for (int w = 0; w < 3; ++w) add_warp(node, targets[3 * i + w]);
  }
}

void set_complexity(benchmark::State& state) {
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_FindSector(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  build_store(n);
  std::vector<std::uint16_t> numbers = random_numbers(n, SEQUENCE, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_sector(numbers[i++ & (SEQUENCE - 1)]));
  }
  set_complexity(state);
  free_all_sectors();
}

// A display replacing a record the long way: delete_sector, new_sector and
// its three warps.
void BM_DeleteNewSector(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  build_store(n);
  std::vector<std::uint16_t> numbers = random_numbers(n, SEQUENCE, 2);
  std::vector<std::uint16_t> targets = random_numbers(n, SEQUENCE, 3);
  std::size_t i = 0;
  for (auto _ : state) {
    std::uint16_t number = numbers[i & (SEQUENCE - 1)];
    delete_sector(find_sector(number));
    SectorNode* node = new_sector(number);
    for (int w = 0; w < 3; ++w) add_warp(node, targets[(3 * i + w) & (SEQUENCE - 1)]);
    ++i;
  }
  set_complexity(state);
  free_all_sectors();
}

// The same replacement as the display parser does it: renew_sector and the
// three warps.
void BM_RenewSector(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  build_store(n);
  std::vector<std::uint16_t> numbers = random_numbers(n, SEQUENCE, 2);
  std::vector<std::uint16_t> targets = random_numbers(n, SEQUENCE, 3);
  std::size_t i = 0;
  for (auto _ : state) {
    SectorNode* node = renew_sector(find_sector(numbers[i & (SEQUENCE - 1)]));
    for (int w = 0; w < 3; ++w) add_warp(node, targets[(3 * i + w) & (SEQUENCE - 1)]);
    ++i;
  }
  set_complexity(state);
  free_all_sectors();
}

// new_sector of a number that three warps already name, then delete_sector:
// both walk the warps of the number.
void BM_NewSectorNamedByWarps(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  build_store(n);
  std::vector<std::uint16_t> numbers = random_numbers(n, SEQUENCE, 4);
  std::size_t i = 0;
  // Take the sectors out first; their numbers stay named by the other warps.
  for (std::uint16_t number : numbers) {
    if (SectorNode* node = find_sector(number)) delete_sector(node);
  }
  for (auto _ : state) {
    std::uint16_t number = numbers[i++ & (SEQUENCE - 1)];
    delete_sector(new_sector(number));
  }
  set_complexity(state);
  free_all_sectors();
}

// add_warp alone, onto random records; the store grows by one warp per
// iteration, hence the fixed count.
void BM_AddWarp(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  build_store(n);
  std::vector<std::uint16_t> numbers = random_numbers(n, SEQUENCE, 5);
  std::vector<std::uint16_t> targets = random_numbers(n, SEQUENCE, 6);
  std::vector<SectorNode*> nodes;
  for (std::uint16_t number : numbers) nodes.push_back(find_sector(number));
  std::size_t i = 0;
  for (auto _ : state) {
    add_warp(nodes[i & (SEQUENCE - 1)], targets[(i * 7) & (SEQUENCE - 1)]);
    ++i;
  }
  set_complexity(state);
  free_all_sectors();
}

// The store sizes: up to every sector number.
void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {1024, 4096, 16384, 65535}) b->Arg(n);
}

BENCHMARK(BM_FindSector)->Apply(sizes)->Complexity(benchmark::oAuto);
BENCHMARK(BM_DeleteNewSector)->Apply(sizes)->Complexity(benchmark::oAuto);
BENCHMARK(BM_RenewSector)->Apply(sizes)->Complexity(benchmark::oAuto);
BENCHMARK(BM_NewSectorNamedByWarps)->Apply(sizes)->Complexity(benchmark::oAuto);
BENCHMARK(BM_AddWarp)->Apply(sizes)->Iterations(1 << 20)->Complexity(benchmark::oAuto);

// sort_sectors on a list in descending order, the worst case of a capture
// read from the highest sector down.
void BM_SortSectorsDescending(benchmark::State& state) {
  auto n = static_cast<std::uint32_t>(state.range(0));
  free_all_sectors();
  for (std::uint32_t number = n; number >= 1; --number) {
    new_sector(static_cast<std::uint16_t>(number));
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Relink into descending order again: each record in turn to the head.
    std::vector<SectorNode*> nodes;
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
  set_complexity(state);
  free_all_sectors();
}
BENCHMARK(BM_SortSectorsDescending)
    ->Apply(sizes)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oAuto);

}  // namespace

BENCHMARK_MAIN();
