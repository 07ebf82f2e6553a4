// The search itself, against a plain reference on random maps with sectors
// never displayed and sectors to avoid.
#include "chart/warp_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/capture_helpers.h"

namespace {

// The fewest warps from `from` to every sector, by relaxing every warp until
// nothing changes; -1 where no way leads. A sector passes a ship on when it
// has a record and is the start or not to be avoided.
std::vector<int> reference_distances(const SectorStore& store, std::uint16_t from,
                                     const SectorSet& avoid) {
  std::vector<int> distance(65536, -1);
  distance[from] = 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (const SectorNode& node : store.sectors()) {
      if (distance[node.number] < 0 || (node.number != from && avoid[node.number])) continue;
      for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
        int& there = distance[warp->target_number];
        if (there < 0 || there > distance[node.number] + 1) {
          there = distance[node.number] + 1;
          changed = true;
        }
      }
    }
  }
  return distance;
}

std::vector<std::uint16_t> in_order(const WarpReach& reach) {
  return {reach.reached().begin(), reach.reached().end()};
}

bool has_warp(const SectorNode* from, std::uint16_t to) {
  if (from == nullptr) return false;
  for (const WarpLink* warp = from->warps_head; warp != nullptr; warp = warp->next) {
    if (warp->target_number == to) return true;
  }
  return false;
}

TEST(WarpSearchTest, WaysAreShortestFollowWarpsAndPassNoSectorToAvoid) {
  std::mt19937 random(17);
  for (int round = 0; round < 40; ++round) {
    // 30 sectors, some never displayed, with 0 to 3 warps each to 1..35;
    // half the rounds avoid a few of them.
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
    SectorSet avoid;
    if (round % 2 == 1) {
      for (int i = 0; i < 4; ++i) avoid.set(1 + random() % 35);
    }
    SectorStore store = store_from(capture);
    for (std::uint16_t from = 1; from <= 35; ++from) {
      std::vector<int> distance = reference_distances(store, from, avoid);
      WarpReach reach = search_warps(store, from, avoid);
      SCOPED_TRACE(capture + "from " + std::to_string(from));
      EXPECT_EQ(reach.start(), from);
      std::size_t reachable = 0;
      for (std::uint16_t to = 1; to <= 36; ++to) {
        ASSERT_EQ(reach.reaches(to), distance[to] >= 0) << "to " << to;
        if (distance[to] < 0) continue;
        ++reachable;
        EXPECT_EQ(reach.distance(to), static_cast<std::uint32_t>(distance[to])) << "to " << to;
        std::vector<std::uint16_t> way = reach.way_to(to);
        ASSERT_EQ(way.size(), static_cast<std::size_t>(distance[to]) + 1) << "to " << to;
        EXPECT_EQ(way.front(), from);
        EXPECT_EQ(way.back(), to);
        for (std::size_t i = 1; i < way.size(); ++i) {
          EXPECT_TRUE(has_warp(store.find_sector(way[i - 1]), way[i])) << "to " << to;
          if (i > 1) {
            EXPECT_FALSE(avoid[way[i - 1]]) << "to " << to << " passes " << way[i - 1];
          }
        }
      }
      // Every sector reached once, nearest first; and in nearest_first, at
      // one distance by number.
      ASSERT_EQ(reach.reached().size(), reachable);
      for (std::size_t i = 1; i < reach.reached().size(); ++i) {
        EXPECT_LE(reach.distance(reach.reached()[i - 1]), reach.distance(reach.reached()[i]));
      }
      std::vector<std::uint16_t> sorted = in_order(reach);
      std::ranges::sort(sorted, [&](std::uint16_t a, std::uint16_t b) {
        return std::pair(distance[a], a) < std::pair(distance[b], b);
      });
      EXPECT_EQ(reach.nearest_first(), sorted);
      // Some of them, in ascending order, come out in the same order.
      std::vector<std::uint16_t> some;
      for (std::uint16_t to = 1; to <= 36; ++to) {
        if (distance[to] >= 0 && to % 3 != 0) some.push_back(to);
      }
      std::vector<std::uint16_t> some_sorted;
      for (std::uint16_t number : sorted) {
        if (number % 3 != 0) some_sorted.push_back(number);
      }
      EXPECT_EQ(reach.nearest_first(some), some_sorted);
    }
  }
}

// Of two ways of one length, the one through the warp listed first; fewer
// warps beat the warp listed first; a sector never displayed ends a way.
TEST(WarpSearchTest, TheFirstWayFoundAmongEqualOnes) {
  SectorStore store = store_from(
      "Sector: 200\nWarps lead to: 230, 210\n\n"
      "Sector: 210\nWarps lead to: 240\n\n"
      "Sector: 230\nWarps lead to: 240, 250\n\n"
      "Sector: 240\nWarps lead to: 300\n\n"
      "Sector: 300\nWarps lead to: 310, 320\n\n"
      "Sector: 310\nWarps lead to: 311\n\n"
      "Sector: 311\nWarps lead to: 330\n\n"
      "Sector: 320\nWarps lead to: 330\n\n");
  WarpReach from_200 = search_warps(store, 200);
  EXPECT_EQ(from_200.way_to(240), (std::vector<std::uint16_t>{200, 230, 240}));
  EXPECT_EQ(from_200.way_to(250), (std::vector<std::uint16_t>{200, 230, 250}));
  EXPECT_EQ(from_200.way_to(200), (std::vector<std::uint16_t>{200}));
  EXPECT_EQ(in_order(from_200),
            (std::vector<std::uint16_t>{200, 230, 210, 240, 250, 300, 310, 320, 311, 330}));
  EXPECT_EQ(from_200.nearest_first(),
            (std::vector<std::uint16_t>{200, 210, 230, 240, 250, 300, 310, 320, 311, 330}));
  EXPECT_EQ(search_warps(store, 300).way_to(330), (std::vector<std::uint16_t>{300, 320, 330}));

  // Sector 250 was never displayed: it reaches only itself.
  WarpReach from_250 = search_warps(store, 250);
  EXPECT_EQ(in_order(from_250), (std::vector<std::uint16_t>{250}));
}

}  // namespace
