#include "neighbourhood.h"

#include <cassert>

namespace {

// For each sector number, the sectors whose warps lead to it: the sources
// of number n are sources[starts[n]] up to sources[starts[n + 1]].
struct WarpsBack {
  std::vector<std::uint32_t> starts;
  std::vector<std::uint16_t> sources;
};

// A counting sort of every warp by its target: two passes over the warps,
// no comparison.
WarpsBack warps_back(const SectorStore& store) {
  WarpsBack back;
  back.starts.assign(SECTOR_NUMBERS + 1, 0);
  for (const SectorNode& node : store.sectors()) {
    for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
      ++back.starts[warp->target_number + 1];
    }
  }
  for (std::size_t n = 1; n < back.starts.size(); ++n) back.starts[n] += back.starts[n - 1];
  back.sources.resize(back.starts.back());
  std::vector<std::uint32_t> next(back.starts.begin(), back.starts.end() - 1);
  for (const SectorNode& node : store.sectors()) {
    for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
      back.sources[next[warp->target_number]++] = node.number;
    }
  }
  return back;
}

}  // namespace

std::vector<std::uint16_t> sectors_near(const SectorStore& store,
                                        std::span<const std::uint16_t> seeds, int within) {
  assert(within >= 0);
  // Sets of sectors live on the heap here: the stack may be small.
  std::vector<bool> reached(SECTOR_NUMBERS, false);
  std::vector<std::uint16_t> frontier;
  for (std::uint16_t seed : seeds) {
    if (reached[seed]) continue;
    reached[seed] = true;
    frontier.push_back(seed);
  }
  // Only a search that goes somewhere needs the warps back.
  WarpsBack back;
  if (within > 0 && !frontier.empty()) back = warps_back(store);
  std::vector<std::uint16_t> next;
  auto reach = [&](std::uint16_t number) {
    if (reached[number]) return;
    reached[number] = true;
    next.push_back(number);
  };
  for (int step = 0; step < within && !frontier.empty(); ++step) {
    next.clear();
    for (std::uint16_t number : frontier) {
      if (const SectorNode* node = store.find_sector(number)) {
        for (const WarpLink* warp = node->warps_head; warp != nullptr; warp = warp->next) {
          reach(warp->target_number);
        }
      }
      for (std::uint32_t i = back.starts[number]; i < back.starts[number + 1]; ++i) {
        reach(back.sources[i]);
      }
    }
    frontier.swap(next);
  }
  std::vector<std::uint16_t> near;
  for (std::uint32_t number = 1; number < SECTOR_NUMBERS; ++number) {
    if (reached[number]) near.push_back(static_cast<std::uint16_t>(number));
  }
  return near;
}
