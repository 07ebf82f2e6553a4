#include "chart/two_way_warps.h"

#include <cstddef>

namespace {

// A warp between two different sectors, as one number: the lower sector's
// number, the higher's, and which way it goes.
//   bits 17-32: lower   bits 1-16: higher   bit 0: DOWN (from the higher)
using Warp = std::uint64_t;

Warp warp_between(std::uint16_t from, std::uint16_t to) {
  return from < to ? (Warp{from} << 17) | (Warp{to} << 1)
                   : (Warp{to} << 17) | (Warp{from} << 1) | 1;
}
std::uint16_t lower_of(Warp warp) { return static_cast<std::uint16_t>(warp >> 17); }
std::uint16_t higher_of(Warp warp) { return static_cast<std::uint16_t>(warp >> 1); }

constexpr std::uint8_t UP = 1;    // from the lower to the higher
constexpr std::uint8_t DOWN = 2;  // from the higher to the lower
constexpr std::uint8_t BOTH = UP | DOWN;
constexpr std::uint8_t TOLD = 4;  // the pair is in the result already

}  // namespace

std::vector<TwoWayWarp> two_way_warps(const SectorStore& store) {
  // One walk through the store's warps, in the list's ascending order; the
  // rest works on plain numbers.
  std::vector<Warp> warps;
  for (const SectorNode& sector : store.sectors()) {
    for (const WarpLink* warp = sector.warps_head; warp != nullptr; warp = warp->next) {
      if (warp->target_number != sector.number) {
        warps.push_back(warp_between(sector.number, warp->target_number));
      }
    }
  }

  // Filed under their lower sector by a counting sort, which keeps their
  // order: the two warps of a pair then meet in one file, without a search
  // through the warps of either end. Since the walk was in ascending order,
  // a file holds its lower sector's own warps first, then the warps back to
  // it in ascending order of the higher sector: a pair is whole at its warp
  // back, and the pairs of one file come out in ascending order of the
  // higher.
  std::vector<std::size_t> file_start(65537, 0);
  for (Warp warp : warps) ++file_start[lower_of(warp) + 1];
  for (std::size_t lower = 1; lower < file_start.size(); ++lower) {
    file_start[lower] += file_start[lower - 1];
  }
  std::vector<Warp> files(warps.size());
  for (Warp warp : warps) files[file_start[lower_of(warp)]++] = warp;

  std::vector<TwoWayWarp> pairs;
  // For each higher sector, the lower one whose file last met it, and the
  // ways met there.
  std::vector<std::uint16_t> met_in(65536, 0);
  std::vector<std::uint8_t> ways(65536, 0);
  for (Warp warp : files) {
    std::uint16_t lower = lower_of(warp);
    std::uint16_t higher = higher_of(warp);
    if (met_in[higher] != lower) {
      met_in[higher] = lower;
      ways[higher] = 0;
    }
    ways[higher] |= (warp & 1) != 0 ? DOWN : UP;
    if (ways[higher] == BOTH) {
      ways[higher] |= TOLD;
      pairs.push_back({lower, higher});
    }
  }
  return pairs;
}
