// The sectors near some sectors, a known warp being a step either way.
#include "chart/neighbourhood.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/capture_helpers.h"

namespace {

// 1 -> 2 -> 3 <- 4; 3 and 5 lead to 900, never displayed; 6 has no warps,
// 7 only one to itself; 8 leads to the highest number.
constexpr const char* CAPTURE =
    "Sector: 1\nWarps lead to: 2\n\n"
    "Sector: 2\nWarps lead to: 3\n\n"
    "Sector: 3\nWarps lead to: 900\n\n"
    "Sector: 4\nWarps lead to: 3\n\n"
    "Sector: 5\nWarps lead to: 900\n\n"
    "Sector: 6\n\n"
    "Sector: 7\nWarps lead to: 7\n\n"
    "Sector: 8\nWarps lead to: 65535\n\n";

TEST(NeighbourhoodTest, TheSectorsWithinSomeStepsEitherWay) {
  SectorStore store = store_from(CAPTURE);
  const struct {
    std::vector<std::uint16_t> seeds;
    int within;
    std::vector<std::uint16_t> near;
  } cases[] = {
      {{1}, 0, {1}},
      {{1}, 1, {1, 2}},
      // Back along the warp that leads to it, on along its own.
      {{2}, 1, {1, 2, 3}},
      {{3}, 1, {2, 3, 4, 900}},
      {{3}, 2, {1, 2, 3, 4, 5, 900}},
      {{1}, 50, {1, 2, 3, 4, 5, 900}},
      // A sector without a record is reached by the warps that lead to it,
      // and so are they.
      {{900}, 1, {3, 5, 900}},
      {{65535}, 1, {8, 65535}},
      // Neither a record nor a warp's target: only itself.
      {{999}, 3, {999}},
      {{6}, 5, {6}},
      {{7}, 2, {7}},
      // Several seeds, once each, in any order.
      {{6, 1}, 1, {1, 2, 6}},
      {{1, 1}, 1, {1, 2}},
      {{}, 2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sectors_near(store, c.seeds, c.within), c.near)
        << testing::PrintToString(c.seeds) << " within " << c.within;
  }
}

}  // namespace
