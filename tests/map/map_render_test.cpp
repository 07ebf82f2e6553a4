// The layout that a page of the map takes from lay_out_map and the picture
// that draw_map draws: one place for every sector.
#include "map_render.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "map_captures.h"
#include "map_style.h"
#include "support/capture_helpers.h"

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

TEST(LayOutMapTest, ThePictureDrawsEverySectorWhereTheLayoutPutsIt) {
  struct Case {
    const char* name;
    int sectors;
  };
  const Case cases[] = {
      {"a small map, laid out by neato", 40},
      {"a large map, placed by sfdp and spread", static_cast<int>(LARGE_MAP_SECTORS) + 100},
  };
  for (const Case& c : cases) {
    MapGraph graph = describe_map(store_from(ring_capture(c.sectors)));
    std::vector<MapPoint> laid = lay_out_map(graph, nullptr);
    ASSERT_EQ(laid.size(), graph.sectors.size()) << c.name;
    std::map<std::string, MapPoint> drawn = svg_centres(draw_map(graph, "svg", nullptr).bytes());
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

}  // namespace
