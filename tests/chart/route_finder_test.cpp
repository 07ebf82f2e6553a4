// Routes and the reasons for none, with sectors to avoid, over a small map:
// 1 -> 2 -> 3 -> 4, 1 -> 5 -> 6 -> 7 -> 4, 4 -> 8 (never displayed), and
// 9 alone with a warp to 1.
#include "chart/route_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/capture_helpers.h"

namespace {

// Sector 4 can be reached from 1 in three warps by 2 and 3, or in four by 5, 6 and 7, so avoiding
// a sector of the short way still leaves the long one. Sector 8 is only a warp's target, and no
// warp leads to 9.
const char* const MAP =
    "Sector: 1\nWarps lead to: 2, 5\n\n"
    "Sector: 2\nWarps lead to: 3\n\n"
    "Sector: 3\nWarps lead to: 4\n\n"
    "Sector: 4\nWarps lead to: 8\n\n"
    "Sector: 5\nWarps lead to: 6\n\n"
    "Sector: 6\nWarps lead to: 7\n\n"
    "Sector: 7\nWarps lead to: 4\n\n"
    "Sector: 9\nWarps lead to: 1\n\n";

// The sectors run from start to end, both included, and stay empty whenever the problem is not
// none.
struct RouteCase {
  std::uint16_t from;
  std::uint16_t to;
  std::vector<std::uint16_t> avoid;
  RouteProblem problem;
  std::vector<std::uint16_t> sectors;
};

TEST(RouteFinderTest, RoutesAndWhyThereIsNone) {
  SectorStore store = store_from(MAP);
  using enum RouteProblem;
  const RouteCase cases[] = {
      {1, 4, {}, none, {1, 2, 3, 4}},
      {1, 4, {3}, none, {1, 5, 6, 7, 4}},
      {1, 4, {2, 7}, avoided, {}},
      // The ends are never avoided.
      {1, 4, {1, 4}, none, {1, 2, 3, 4}},
      {1, 1, {1}, none, {1}},
      // To a sector never displayed, by the warp that leads to it.
      {1, 8, {}, none, {1, 2, 3, 4, 8}},
      {1, 8, {4}, avoided, {}},
      {4, 8, {}, none, {4, 8}},
      {8, 4, {}, from_unknown, {}},
      {8, 8, {}, from_unknown, {}},
      {1, 10, {}, to_unknown, {}},
      {10, 11, {}, both_unknown, {}},
      {10, 10, {}, both_unknown, {}},
      {4, 1, {}, no_way, {}},
      // No way even without avoiding: not the sectors' fault.
      {4, 1, {2}, no_way, {}},
      {1, 9, {}, no_way, {}},
  };
  for (const RouteCase& c : cases) {
    // A new set for each case, so that no sector to avoid carries over into the next.
    SectorSet avoid;
    for (std::uint16_t number : c.avoid) avoid.set(number);
    // Avoiding 3 turns 1, 2, 3, 4 into 1, 5, 6, 7, 4, and avoiding 2 and 7 closes both ways.
    // Avoiding 4 is ignored when it is the end, but on the way to 8 it lies between and blocks the
    // route.
    RouteSearch search = find_route(store, c.from, c.to, avoid);
    EXPECT_EQ(search.problem, c.problem) << c.from << " to " << c.to;
    EXPECT_EQ(search.sectors, c.sectors) << c.from << " to " << c.to;
  }
}

TEST(RouteFinderTest, WarpsLeadToTheTargetsOfKnownSectorsOnly) {
  SectorStore store = store_from(MAP);
  // Sector 8 has no record of its own; the warp listed in sector 4 is what counts.
  for (std::uint16_t number : {1, 4, 8}) EXPECT_TRUE(warp_leads_to(store, number)) << number;
  // Sector 9 has a record but no warp into it, so being displayed is not enough.
  for (std::uint16_t number : {9, 10, 65535}) EXPECT_FALSE(warp_leads_to(store, number)) << number;
}

TEST(RouteFinderTest, EveryReasonHasItsLine) {
  using enum RouteProblem;
  const std::pair<RouteProblem, std::string> lines[] = {
      {from_unknown, "No known route from 60 to 10: sector 60 has never been displayed.\n"},
      {to_unknown,
       "No known route from 60 to 10: sector 10 has never been displayed, and no known warp "
       "leads to it.\n"},
      {both_unknown,
       "No known route from 60 to 10: sectors 60 and 10 have never been displayed.\n"},
      {no_way, "No known route from 60 to 10: no chain of known warps leads from 60 to 10.\n"},
      {avoided,
       "No known route from 60 to 10: every chain of known warps from 60 to 10 passes a sector "
       "to avoid.\n"},
  };
  for (const auto& [problem, line] : lines) EXPECT_EQ(no_route_message(problem, 60, 10), line);
  // When both ends are the same unknown sector, the sentence names it once and in the singular.
  // The search gives both_unknown for such a pair, as from 10 to 10 above.
  EXPECT_EQ(no_route_message(both_unknown, 7, 7),
            "No known route from 7 to 7: sector 7 has never been displayed.\n");
}

}  // namespace
