// korvaxen-map drawing a large map, run as a real process: sfdp places the
// sectors, the program spreads them, and the picture keeps them where they
// were spread.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "map_captures.h"
#include "map_layout.h"
#include "map_render.h"
#include "map_style.h"
#include "support/bytes_diff.h"

namespace {

struct Centre {
  double x;
  double y;
};

// The centre of every sector's circle in an SVG map: the first cx and cy
// after each node's group begins.
std::vector<Centre> circle_centres(std::string_view svg) {
  std::vector<Centre> centres;
  for (std::size_t at = svg.find("class=\"node\""); at != std::string_view::npos;
       at = svg.find("class=\"node\"", at + 1)) {
    std::size_t cx = svg.find(" cx=\"", at);
    std::size_t cy = svg.find(" cy=\"", at);
    if (cx == std::string_view::npos || cy == std::string_view::npos) break;
    centres.push_back({std::stod(std::string(svg.substr(cx + 5, 20))),
                       std::stod(std::string(svg.substr(cy + 5, 20)))});
  }
  return centres;
}

TEST(LargeMapTest, ALargeMapsCirclesKeepTheSpacingTheyWereSpreadTo) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  TempDir dir;
  // Just above the size that neato lays out.
  write_file(dir.path("large.cap"), ring_capture(static_cast<int>(LARGE_MAP_SECTORS) + 100));
  ProcessResult result =
      run_binary(KORVAXEN_MAP_BINARY, {dir.path("large.cap"), dir.path("large.svg")});
  ASSERT_EQ(result.status, 0) << result.output;
  std::string svg = read_file(dir.path("large.svg"));
  std::vector<Centre> centres = circle_centres(svg);
  ASSERT_EQ(centres.size(), LARGE_MAP_SECTORS + 100);
  double nearest = INFINITY;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    for (std::size_t j = i + 1; j < centres.size(); ++j) {
      nearest =
          std::min(nearest, std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y));
    }
  }
  // The picture's coordinates have two decimals.
  EXPECT_GE(nearest, SECTOR_SPACING - 0.02);
  EXPECT_NE(svg.find("Known sectors and warps"), std::string::npos);
}

}  // namespace
