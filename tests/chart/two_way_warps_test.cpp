// The pairs of sectors with warps both ways, in order, against a plain
// reference on random maps with warps listed twice, warps of a sector to
// itself and sectors never displayed, displayed in any order.
#include "chart/two_way_warps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/capture_helpers.h"

namespace {

std::vector<std::pair<int, int>> as_pairs(const std::vector<TwoWayWarp>& warps) {
  std::vector<std::pair<int, int>> pairs;
  for (const TwoWayWarp& warp : warps) pairs.emplace_back(warp.lower, warp.higher);
  return pairs;
}

TEST(TwoWayWarpsTest, EveryPairWithWarpsBothWaysOnce) {
  std::mt19937 random(23);
  for (int round = 0; round < 60; ++round) {
    // 20 sectors, some never displayed, with 0 to 5 warps each to 1..22.
    std::vector<int> numbers;
    for (int number = 1; number <= 20; ++number) {
      if (random() % 5 != 0) numbers.push_back(number);
    }
    std::shuffle(numbers.begin(), numbers.end(), random);
    std::string capture;
    std::set<std::pair<int, int>> warps;
    for (int number : numbers) {
      capture += "Sector: " + std::to_string(number) + "\nWarps lead to:";
      for (unsigned count = random() % 6; count > 0; --count) {
        int to = 1 + static_cast<int>(random() % 22);
        capture += ' ' + std::to_string(to);
        warps.emplace(number, to);
      }
      capture += "\n\n";
    }
    std::set<std::pair<int, int>> expected;
    for (auto [from, to] : warps) {
      if (from < to && warps.contains({to, from})) expected.emplace(from, to);
    }

    EXPECT_EQ(as_pairs(two_way_warps(store_from(capture))),
              std::vector(expected.begin(), expected.end()))
        << capture;
  }
}

TEST(TwoWayWarpsTest, TheWidestNumbers) {
  SectorStore store = store_from(
      "Sector: 1\nWarps lead to: 65535, 1\n\n"
      "Sector: 65535\nWarps lead to: 1, 65534\n\n"
      "Sector: 65534\nWarps lead to: 65535\n\n");
  EXPECT_EQ(as_pairs(two_way_warps(store)),
            (std::vector<std::pair<int, int>>{{1, 65535}, {65534, 65535}}));
  EXPECT_TRUE(two_way_warps(SectorStore()).empty());
}

}  // namespace
