// The layout's geometry: the spreading of a large map's circles and the size
// of its bitmap.
#include "map_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The least distance between two of `centres`, looked for pair by pair.
double nearest_pair(const std::vector<MapPoint>& centres) {
  double nearest = INFINITY;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    for (std::size_t j = i + 1; j < centres.size(); ++j) {
      nearest =
          std::min(nearest, std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y));
    }
  }
  return nearest;
}

// A fixed run of numbers in [0, 1) from `seed`, the same on every machine.
std::vector<double> fractions(std::uint32_t seed, std::size_t count) {
  std::vector<double> values;
  for (std::size_t i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    values.push_back(static_cast<double>(seed >> 8) / 16777216.0);
  }
  return values;
}

std::vector<MapPoint> cloud(std::size_t count, double width, std::uint32_t seed) {
  std::vector<double> values = fractions(seed, 2 * count);
  std::vector<MapPoint> centres;
  for (std::size_t i = 0; i < count; ++i) {
    centres.push_back({values[2 * i] * width, values[2 * i + 1] * width});
  }
  return centres;
}

TEST(SpreadCirclesTest, NoTwoCentresStayNearerThanTheDistance) {
  struct Case {
    std::string name;
    std::vector<MapPoint> centres;
  };
  std::vector<Case> cases = {
      {"two in one point", {{5, 5}, {5, 5}}},
      {"fifty in one point", std::vector<MapPoint>(50, MapPoint{1, -1})},
      {"a line", {}},
      {"a crowd, as sfdp leaves a large map in a few points' room", cloud(3000, 20, 1)},
      {"a crowd and one far away", cloud(500, 1, 2)},
      {"far apart already", cloud(200, 1e6, 3)},
      // As sfdp sets out the pieces of a map in rows: a large piece and a
      // grid of lone sectors far from it, which once made every cell of the
      // grid hold most of the crowd.
      {"a crowd and a grid of others far out", cloud(2000, 20, 4)},
  };
  for (int i = 0; i < 300; ++i) cases[2].centres.push_back({i * 0.01, 0});
  cases[4].centres.push_back({1e5, 1e5});
  for (int i = 0; i < 70; ++i) cases[6].centres.push_back({1e4 + (i % 9) * 500.0, (i / 9) * 500.0});
  for (Case& c : cases) {
    std::vector<MapPoint> first = c.centres;
    spread_circles(first, SECTOR_SPACING);
    EXPECT_GE(nearest_pair(first), SECTOR_SPACING) << c.name;
    std::vector<MapPoint> again = c.centres;
    spread_circles(again, SECTOR_SPACING);
    for (std::size_t i = 0; i < first.size(); ++i) {
      ASSERT_EQ(first[i].x, again[i].x) << c.name << ", centre " << i;
      ASSERT_EQ(first[i].y, again[i].y) << c.name << ", centre " << i;
    }
  }
}

// Centres with room enough are only scaled: the map keeps its shape, with
// about SPREAD_ROOM spacings squared for each centre.
TEST(SpreadCirclesTest, CentresWithRoomKeepTheirArrangement) {
  std::vector<MapPoint> grid;
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 20; ++column) grid.push_back({column * 0.5, row * 0.5});
  }
  std::vector<MapPoint> spread = grid;
  spread_circles(spread, SECTOR_SPACING);
  double scale = (spread[1].x - spread[0].x) / 0.5;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    EXPECT_NEAR(spread[i].x - spread[0].x, (grid[i].x - grid[0].x) * scale, 1e-6) << i;
    EXPECT_NEAR(spread[i].y - spread[0].y, (grid[i].y - grid[0].y) * scale, 1e-6) << i;
  }
  // 19 by 9 half-units make 200 times the room of a centre.
  double room = SPREAD_ROOM * SECTOR_SPACING * SECTOR_SPACING;
  EXPECT_NEAR(19 * 9 * 0.25 * scale * scale, 200 * room, 1e-6 * room);
}

// The passes are told of, one call each, the last one finding nothing.
TEST(SpreadCirclesTest, EveryPassIsToldOf) {
  std::vector<MapPoint> crowd = cloud(1000, 20, 5);
  int passes = 0;
  spread_circles(crowd, SECTOR_SPACING, [&] { ++passes; });
  EXPECT_GE(passes, 2);
  std::vector<MapPoint> again = cloud(1000, 20, 5);
  int more = 0;
  spread_circles(again, SECTOR_SPACING, [&] { ++more; });
  EXPECT_EQ(more, passes);
  // Centres with room: one pass, which finds nothing.
  std::vector<MapPoint> apart = {{0, 0}, {1000, 0}};
  int one = 0;
  spread_circles(apart, SECTOR_SPACING, [&] { ++one; });
  EXPECT_EQ(one, 1);
}

TEST(SpreadCirclesTest, NoneOrOneCentreIsLeftAlone) {
  std::vector<MapPoint> none;
  spread_circles(none, SECTOR_SPACING);
  EXPECT_TRUE(none.empty());
  std::vector<MapPoint> one = {{3, 4}};
  spread_circles(one, SECTOR_SPACING);
  EXPECT_EQ(one[0].x, 3);
  EXPECT_EQ(one[0].y, 4);
}

// A map of `sectors` numbered from 1, each with a line to the sector `step`
// further on (around the end), at centres in a row `gap` points apart.
struct RowMap {
  MapGraph graph;
  std::vector<MapPoint> centres;
};
RowMap row_map(std::uint16_t sectors, std::uint16_t step, double gap) {
  RowMap map;
  for (std::uint16_t number = 1; number <= sectors; ++number) {
    MapSector sector;
    sector.number = number;
    sector.known = true;
    map.graph.sectors.push_back(sector);
    map.centres.push_back({(number - 1) * gap, 0});
    MapEdge edge;
    edge.from = number;
    edge.to = static_cast<std::uint16_t>((number - 1 + step) % sectors + 1);
    map.graph.edges.push_back(edge);
  }
  return map;
}

// A sector is joined when a line leads from it to another sector or from
// another to it; a loop alone joins nothing.
TEST(JoinedSectorsTest, OnlyALineToAnotherSectorJoins) {
  MapGraph graph;
  for (std::uint16_t number : {1, 2, 3, 4, 5, 9}) {
    MapSector sector;
    sector.number = number;
    sector.known = number != 9;
    graph.sectors.push_back(sector);
  }
  auto edge = [](std::uint16_t from, std::uint16_t to, bool both_ways) {
    MapEdge line;
    line.from = from;
    line.to = to;
    line.both_ways = both_ways;
    line.to_unknown = to == 9;
    return line;
  };
  graph.edges = {edge(1, 2, true), edge(3, 3, true), edge(4, 9, false)};
  EXPECT_EQ(joined_sectors(graph), (std::vector<bool>{true, true, false, true, false, true}));
}

// Breadth first along the lines, each sector's in the graph's order (both
// ends of a line count), piece after piece; the lone sectors left out.
TEST(PlacingOrderTest, SectorsFollowTheirLinesPieceByPiece) {
  MapGraph graph;
  for (std::uint16_t number : {1, 2, 3, 4, 5, 6, 7, 8}) {
    MapSector sector;
    sector.number = number;
    sector.known = true;
    graph.sectors.push_back(sector);
  }
  auto edge = [](std::uint16_t from, std::uint16_t to) {
    MapEdge line;
    line.from = from;
    line.to = to;
    return line;
  };
  // 1 - 6 - 5, 1 - 3, 5 - 8; apart, 4 - 2; 7 alone with a loop.
  graph.edges = {edge(1, 6), edge(6, 5), edge(1, 3), edge(7, 7), edge(4, 2), edge(5, 8)};
  std::vector<bool> joined = joined_sectors(graph);
  // As indices: sector N is at N - 1.
  EXPECT_EQ(placing_order(graph, joined), (std::vector<std::size_t>{0, 5, 2, 4, 7, 1, 3}));
}

// The box of `centres`: left, bottom, right, top.
std::array<double, 4> box_of(const std::vector<MapPoint>& centres) {
  std::array<double, 4> box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const MapPoint& centre : centres) {
    box = {std::min(box[0], centre.x), std::min(box[1], centre.y), std::max(box[2], centre.x),
           std::max(box[3], centre.y)};
  }
  return box;
}

// The lone sectors stand in columns on the right of the rest, a spacing of
// room between, their middle level with the rest's; as many rows as the
// rest is high, and about as many as columns when the rest is small.
TEST(PlaceBesideTest, TheSectorsWithoutWarpsStandInColumnsOnTheRight) {
  struct Case {
    const char* name;
    std::vector<MapPoint> placed;
    std::size_t beside;
    std::size_t rows;  // in the first column
  };
  // A piece 480 points high: 11 rows of 48.
  std::vector<MapPoint> tall = {{0, 0}, {100, 480}, {-50, 240}};
  const Case cases[] = {
      {"fewer than the piece is high: one column", tall, 7, 7},
      {"more than the piece is high: columns of its height", tall, 30, 11},
      {"many beside a small piece: about a square", {{0, 0}, {48, 0}}, 30, 6},
      {"nothing placed: a square from 0, 0", {}, 10, 4},
  };
  for (const Case& c : cases) {
    std::vector<MapPoint> beside(c.beside);
    place_beside(c.placed, beside, SECTOR_SPACING);
    double right = c.placed.empty() ? 0 : box_of(c.placed)[2] + 2 * SECTOR_SPACING;
    double middle = c.placed.empty() ? 0 : (box_of(c.placed)[1] + box_of(c.placed)[3]) / 2;
    for (std::size_t i = 0; i < beside.size(); ++i) {
      double column = static_cast<double>(i / c.rows);
      double row = static_cast<double>(i % c.rows);
      EXPECT_DOUBLE_EQ(beside[i].x, right + column * SECTOR_SPACING) << c.name << ", " << i;
      double first_row =
          c.placed.empty()
              ? 0
              : middle + static_cast<double>(std::min(c.rows, c.beside) - 1) * SECTOR_SPACING / 2;
      EXPECT_DOUBLE_EQ(beside[i].y, first_row - row * SECTOR_SPACING) << c.name << ", " << i;
    }
  }
}

TEST(BitmapSizeTest, ABitmapsLinesStayWithinTheirPixels) {
  struct Case {
    const char* name;
    RowMap map;
    BitmapSize size;
  };
  // Every map's side has two thirds of an inch beyond its outermost centres
  // for the circles' room.
  double room = SECTOR_SPACING / 72;
  // 60000 sectors 1 point apart, each with a line of 30000 points: 1.8e9
  // points of lines, 2.4e9 pixels at natural size, sixteen times the pixels
  // allowed.
  double scaled = (59999 + SECTOR_SPACING) / 72 * BITMAP_LINE_PIXELS / 2.4e9;
  Case cases[] = {
      // 9 lines of an inch and one of 9 inches back.
      {"a small map at its natural size", row_map(10, 1, 72), {BITMAP_INCHES, 9 + room, 18 * 96}},
      // 3999 lines of an inch and one of 3999 inches back, scaled from 3999
      // and two thirds inches to 100.
      {"a wide map with short lines, scaled to BITMAP_INCHES",
       row_map(4000, 1, 72),
       {BITMAP_INCHES, BITMAP_INCHES, 2 * 3999 * 96 * BITMAP_INCHES / (3999 + room)}},
      {"a map with long lines, scaled to their pixels",
       row_map(60000, 30000, 1),
       {scaled, scaled, BITMAP_LINE_PIXELS}},
  };
  for (Case& c : cases) {
    BitmapSize size = bitmap_size(c.map.graph, c.map.centres);
    EXPECT_NEAR(size.most_inches, c.size.most_inches, 1e-6 * c.size.most_inches) << c.name;
    EXPECT_NEAR(size.inches, c.size.inches, 1e-6 * c.size.inches) << c.name;
    EXPECT_NEAR(size.line_pixels, c.size.line_pixels, 1e-6 * c.size.line_pixels) << c.name;
  }
  // A map that Graphviz places has no centres yet.
  EXPECT_EQ(bitmap_size(cases[0].map.graph, {}).most_inches, BITMAP_INCHES);
}

}  // namespace
