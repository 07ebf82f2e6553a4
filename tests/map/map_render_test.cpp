// The layout that a page of the map takes from lay_out_map and the picture
// that draw_map draws: one place for every sector.
#include "map_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "graphviz_child.h"
#include "map_captures.h"
#include "map_style.h"
#include "support/capture_helpers.h"
#include "ticker_clocks.h"

namespace {

// The centre of every sector's circle in an SVG picture, by its number: the
// first ellipse of the node whose title is the number. Graphviz writes y
// growing downwards there.
std::map<std::string, MapPoint> svg_centres(std::string_view svg) {
  std::map<std::string, MapPoint> centres;
  for (std::size_t at = svg.find("class=\"node\""); at != std::string_view::npos;
       at = svg.find("class=\"node\"", at + 1)) {
    std::size_t title = svg.find("<title>", at) + 7;
    std::string name(svg.substr(title, svg.find("</title>", title) - title));
    std::size_t ellipse = svg.find("<ellipse", title);
    std::size_t cx = svg.find(" cx=\"", ellipse) + 5;
    std::size_t cy = svg.find(" cy=\"", ellipse) + 5;
    centres[name] = {std::stod(std::string(svg.substr(cx, 20))),
                     std::stod(std::string(svg.substr(cy, 20)))};
  }
  return centres;
}

// Displays of `count` sectors without any warp, numbered from first + 1.
std::string lone_sectors(int first, int count) {
  std::string capture;
  for (int number = first + 1; number <= first + count; ++number) {
    capture += "Sector: " + std::to_string(number) + "\r\nPort: Depot, Class 1 (BBS)\r\n\r\n";
  }
  return capture;
}

TEST(LayOutMapTest, ThePictureDrawsEverySectorWhereTheLayoutPutsIt) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  struct Case {
    const char* name;
    int sectors;
    int lone;  // sectors without any warp besides
  };
  const Case cases[] = {
      {"a small map, laid out by neato", 40, 0},
      {"a small map with sectors without warps beside it", 40, 5},
      {"a large map, placed by sfdp and spread", static_cast<int>(LARGE_MAP_SECTORS) + 100, 0},
  };
  for (const Case& c : cases) {
    MapGraph graph =
        describe_map(store_from(ring_capture(c.sectors) + lone_sectors(c.sectors, c.lone)));
    std::vector<MapPoint> laid = laid_out_in_child(graph);
    ASSERT_EQ(laid.size(), graph.sectors.size()) << c.name;
    std::map<std::string, MapPoint> drawn = svg_centres(drawn_in_child(graph, "svg"));
    ASSERT_EQ(drawn.size(), graph.sectors.size()) << c.name;
    // The picture is moved as a whole to its margin: the sectors' places
    // relative to the first one's are the layout's, to the picture's two
    // decimals and the pinned places' two.
    const MapPoint first = drawn[sector_name(graph.sectors[0].number)];
    for (std::size_t i = 0; i < laid.size(); ++i) {
      const MapPoint at = drawn[sector_name(graph.sectors[i].number)];
      EXPECT_NEAR(at.x - first.x, laid[i].x - laid[0].x, 0.02) << c.name << ", sector " << i;
      EXPECT_NEAR(first.y - at.y, laid[i].y - laid[0].y, 0.02) << c.name << ", sector " << i;
    }
  }
}

// A map of a ring and of sectors without any warp: the ring as neato lays
// it out, or as sfdp places it and spread, the others in columns on its
// right, level with its middle; a large one's whole picture no more than a
// tenth larger than what it holds.
TEST(LayOutMapTest, SectorsWithoutWarpsStandBesideTheRestNotAroundIt) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  struct Case {
    const char* name;
    int ring;
    int lone;
  };
  const Case cases[] = {
      {"a small map", 40, 7},
      {"a large map", static_cast<int>(LARGE_MAP_SECTORS) + 100, 70},
  };
  for (const Case& c : cases) {
    MapGraph graph = describe_map(store_from(ring_capture(c.ring) + lone_sectors(c.ring, c.lone)));
    std::vector<MapPoint> laid = laid_out_in_child(graph);
    ASSERT_EQ(laid.size(), graph.sectors.size()) << c.name;
    const auto ring = static_cast<std::size_t>(c.ring);
    MapPoint low = laid[0];
    MapPoint high = laid[0];
    for (std::size_t i = 0; i < ring; ++i) {
      low = {std::min(low.x, laid[i].x), std::min(low.y, laid[i].y)};
      high = {std::max(high.x, laid[i].x), std::max(high.y, laid[i].y)};
    }
    double lone_top = -INFINITY;
    double lone_bottom = INFINITY;
    double lone_right = -INFINITY;
    for (std::size_t i = ring; i < laid.size(); ++i) {
      ASSERT_GT(graph.sectors[i].number, c.ring) << c.name;
      // In a column a spacing apart, the first two spacings right of the
      // ring.
      double column = (laid[i].x - high.x) / SECTOR_SPACING - 2;
      EXPECT_NEAR(column, std::round(column), 1e-9) << c.name << ", " << graph.sectors[i].number;
      EXPECT_GE(std::round(column), 0) << c.name << ", " << graph.sectors[i].number;
      lone_top = std::max(lone_top, laid[i].y);
      lone_bottom = std::min(lone_bottom, laid[i].y);
      lone_right = std::max(lone_right, laid[i].x);
    }
    // A few columns, no higher than the ring, their middle level with its.
    EXPECT_LE(lone_right, high.x + 4 * SECTOR_SPACING + 1e-9) << c.name;
    EXPECT_NEAR(lone_top, (low.y + high.y) / 2 + (lone_top - lone_bottom) / 2, 1e-9) << c.name;
    EXPECT_LT(lone_top, high.y) << c.name;
    EXPECT_GT(lone_bottom, low.y) << c.name;
    if (ring <= LARGE_MAP_SECTORS) continue;
    // What the picture holds: the ring's box and a spacing squared of room
    // for each of the others; every circle reaches half a spacing beyond
    // its centre.
    double ring_box = (high.x - low.x + SECTOR_SPACING) * (high.y - low.y + SECTOR_SPACING);
    double held = ring_box + c.lone * SECTOR_SPACING * SECTOR_SPACING;
    double whole = (lone_right - low.x + SECTOR_SPACING) * (high.y - low.y + SECTOR_SPACING);
    EXPECT_LE(whole, 1.1 * held) << whole / held;
    double nearest = INFINITY;
    for (std::size_t i = 0; i < laid.size(); ++i) {
      for (std::size_t j = i + 1; j < laid.size(); ++j) {
        nearest = std::min(nearest, std::hypot(laid[i].x - laid[j].x, laid[i].y - laid[j].y));
      }
    }
    EXPECT_GE(nearest, SECTOR_SPACING);
  }
}

// The spreading of a large map is a step of its own with its progress
// lines: on a clock of which a second passes whenever the program looks at
// it, the spreading says so after each of its passes. (The steps in
// Graphviz tick on their own thread, which this clock never wakes.)
TEST(LayOutMapTest, TheSpreadingHasItsProgressLines) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  MapGraph graph =
      describe_map(store_from(ring_capture(static_cast<int>(LARGE_MAP_SECTORS) + 100)));
  // The lines, each ended by its line feed, as the child heard them.
  std::string heard = in_child([&] {
    StepClock clock;
    TickerLines said;
    lay_out_map(graph, said.on(clock));
    std::string all;
    for (const std::string& line : said.taken()) all += line;
    return all;
  });
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = heard.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(heard.substr(at, end + 1 - at));
  }
  ASSERT_GE(lines.size(), 2u);
  const std::string step = "korvaxen-map: spreading 600 sectors: ";
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, step.size()), step) << lines[i];
    EXPECT_EQ(lines[i].substr(lines[i].size() - 3), " s\n") << lines[i];
  }
  EXPECT_EQ(lines.back().substr(0, step.size() + 8), step + "done in ") << lines.back();
}

}  // namespace
