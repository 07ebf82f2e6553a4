#include "chart/two_way_warps.h"

#include <algorithm>
#include <cstddef>

#include "chart/sort_by_key.h"

namespace {

// A warp between two different sectors, as one number: the lower sector's
// number, the higher's, and which way it goes. In ascending order of these
// numbers, the warps of one pair of sectors stand together, those from the
// lower first.
//   bits 17-32: lower   bits 1-16: higher   bit 0: 1 from the higher
using Warp = std::uint64_t;

Warp warp_between(std::uint16_t from, std::uint16_t to) {
  return from < to ? (Warp{from} << 17) | (Warp{to} << 1)
                   : (Warp{to} << 17) | (Warp{from} << 1) | 1;
}
std::uint16_t lower_of(Warp warp) { return static_cast<std::uint16_t>(warp >> 17); }
std::uint16_t higher_of(Warp warp) { return static_cast<std::uint16_t>(warp >> 1); }
bool from_higher(Warp warp) { return (warp & 1) != 0; }

}  // namespace

std::vector<TwoWayWarp> two_way_warps(const SectorStore& store) {
  std::vector<Warp> warps;
  for (const SectorNode& sector : store.sectors()) {
    for (const WarpLink* warp = sector.warps_head; warp != nullptr; warp = warp->next) {
      if (warp->target_number != sector.number) {
        warps.push_back(warp_between(sector.number, warp->target_number));
      }
    }
  }
  // Filed under their lower sector, then each file in ascending order: a
  // file holds a few warps, and the warps of one pair then stand together.
  sort_by_key(warps, SECTOR_NUMBERS, lower_of);
  std::vector<TwoWayWarp> pairs;
  for (auto file = warps.begin(); file != warps.end();) {
    auto next = std::find_if(file, warps.end(),
                             [&](Warp warp) { return lower_of(warp) != lower_of(*file); });
    std::sort(file, next);
    // A warp the game listed twice is one warp; a pair goes both ways where
    // its warp from the lower is followed by its warp from the higher.
    auto end = std::unique(file, next);
    for (auto warp = file + 1; warp < end; ++warp) {
      if (from_higher(*warp) && *warp == (*(warp - 1) | 1)) {
        pairs.push_back({lower_of(*warp), higher_of(*warp)});
      }
    }
    file = next;
  }
  return pairs;
}
