// The search itself, against a plain reference on random maps.
#include "route_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/capture_helpers.h"

namespace {

// The fewest warps from `from` to every sector, by relaxing every warp until
// nothing changes; -1 where no way leads.
std::vector<int> reference_distances(const SectorStore& store, std::uint16_t from) {
  // One slot for each 16-bit number, so any sector or warp target can be used as an index
  // unchecked.
  std::vector<int> distance(65536, -1);
  distance[from] = 0;
  // Ends because a distance, once set, can only shrink and never drops below 0.
  for (bool changed = true; changed;) {
    changed = false;
    for (const SectorNode& node : store.sectors()) {
      // Without this, an unreached sector's -1 would give its neighbours a distance of 0.
      if (distance[node.number] < 0) continue;
      for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
        int& there = distance[warp->target_number];
        // Warps with a null target are passed over, so such sectors keep -1; the test reads a
        // distance only when both ends are in the store.
        if (warp->target != nullptr && (there < 0 || there > distance[node.number] + 1)) {
          there = distance[node.number] + 1;
          changed = true;
        }
      }
    }
  }
  return distance;
}

bool has_warp(const SectorNode& from, std::uint16_t to) {
  for (const WarpLink* warp = from.warps_head; warp != nullptr; warp = warp->next) {
    if (warp->target_number == to) return true;
  }
  return false;
}

TEST(RouteFinderTest, RoutesAreShortestAndFollowWarpsOnRandomMaps) {
  // The standard fixes this generator's sequence for a seed, and plain % avoids the distributions,
  // whose results differ between libraries. Every run therefore sees the same maps.
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    // 30 sectors, some never displayed, with 0 to 3 warps each to 1..35.
    std::string capture;
    for (int number = 1; number <= 30; ++number) {
      if (random() % 5 == 0) continue;
      capture += "Sector: " + std::to_string(number) + "\nWarps lead to:";
      for (unsigned warps = random() % 4; warps > 0; --warps) {
        capture += ' ';
        capture += std::to_string(1 + random() % 35);
      }
      capture += "\n\n";
    }
    SectorStore store = store_from(capture);
    // Numbers 31 to 35 are never displayed, so unknown ends occur in every round.
    for (std::uint16_t from = 1; from <= 35; ++from) {
      std::vector<int> distance = reference_distances(store, from);
      for (std::uint16_t to = 1; to <= 35; ++to) {
        RouteSearch search = find_route(store, from, to);
        SCOPED_TRACE(capture + "from " + std::to_string(from) + " to " + std::to_string(to));
        bool from_known = store.find_sector(from) != nullptr;
        bool to_known = store.find_sector(to) != nullptr;
        if (!from_known || !to_known) {
          EXPECT_EQ(search.problem, !from_known && !to_known ? RouteProblem::both_unknown
                                    : !from_known            ? RouteProblem::from_unknown
                                                             : RouteProblem::to_unknown);
          EXPECT_TRUE(search.sectors.empty());
          continue;
        }
        if (distance[to] < 0) {
          EXPECT_EQ(search.problem, RouteProblem::no_way);
          EXPECT_TRUE(search.sectors.empty());
          continue;
        }
        // Fatal, as are the size checks: front() and back() below need a route that is not empty.
        // From a sector to itself the distance is 0 and the route holds one sector.
        ASSERT_EQ(search.problem, RouteProblem::none);
        ASSERT_EQ(search.sectors.size(), static_cast<std::size_t>(distance[to]) + 1);
        EXPECT_EQ(search.sectors.front()->number, from);
        EXPECT_EQ(search.sectors.back()->number, to);
        // Several shortest routes may exist, so none is prescribed: the right length with a real
        // warp at each step is proof enough.
        for (std::size_t i = 1; i < search.sectors.size(); ++i) {
          EXPECT_TRUE(has_warp(*search.sectors[i - 1], search.sectors[i]->number));
        }
      }
    }
  }
}

}  // namespace
