#include "chart/neighbourhood.h"

#include <algorithm>
#include <cassert>

#include "chart/sort_by_key.h"

namespace {

// Every warp of the store the other way round, as one number: its target in
// the upper 16 bits, its source in the lower. In ascending order of target,
// so the warps that lead to a sector stand together.
std::vector<std::uint32_t> warps_back(const SectorStore& store) {
  std::vector<std::uint32_t> back;
  for (const SectorNode& node : store.sectors()) {
    for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
      back.push_back(std::uint32_t{warp->target_number} << 16 | node.number);
    }
  }
  sort_by_key(back, SECTOR_NUMBERS, [](std::uint32_t warp) { return warp >> 16; });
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
  std::vector<std::uint32_t> back;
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
      // The first warp back to `number`: the targets are in order.
      std::uint32_t first = std::uint32_t{number} << 16;
      for (auto at = std::lower_bound(
               back.begin(), back.end(), first,
               [](std::uint32_t warp, std::uint32_t key) { return warp >> 16 < key >> 16; });
           at != back.end() && *at >> 16 == number; ++at) {
        reach(static_cast<std::uint16_t>(*at));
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
