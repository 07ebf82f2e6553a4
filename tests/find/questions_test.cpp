// What the questions find is what korvaxen-route's search reaches: each
// sector's distance is the number of warps of the route to it, with and
// without sectors to avoid.
#include "questions.h"

#include <gtest/gtest.h>

#include <string>

#include "chart/danger.h"
#include "chart/route_finder.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"

namespace {

TEST(QuestionsTest, EveryDistanceIsTheRoutesLength) {
  SectorStore store = store_from(read_file(std::string(KORVAXEN_TEST_DATA) + "/find.cap"));
  TradePattern every = *trade_pattern("xxx");
  for (bool safe : {false, true}) {
    SectorSet avoid = sectors_to_avoid(store, {}, safe);
    for (std::uint16_t from = 1; from <= 12; ++from) {
      WarpReach reach = search_warps(store, from, avoid);
      std::vector<std::uint16_t> found = ports_trading(store, reach, every);
      std::vector<std::uint16_t> unexplored = unexplored_sectors(store, reach);
      found.insert(found.end(), unexplored.begin(), unexplored.end());
      for (const TradePair& pair : trade_pairs(store, reach)) found.push_back(pair.near);
      for (std::uint16_t to : found) {
        RouteSearch route = find_route(store, from, to, avoid);
        ASSERT_EQ(route.problem, RouteProblem::none) << from << " to " << to;
        EXPECT_EQ(route.sectors.size() - 1, reach.distance(to))
            << from << " to " << to << (safe ? " --safe" : "");
      }
    }
  }
}

}  // namespace
