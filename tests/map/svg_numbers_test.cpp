// The SVG picture's numbers: spelled as Graphviz's own SVG writer spells
// them, byte for byte, so that the program's pictures are the ones Graphviz
// would draw.
#include "svg_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graphviz_child.h"
#include "map_captures.h"
#include "map_render.h"
#include "map_style.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"

namespace {

// Graphviz's rule, as its writer does it: "%.02f", then the trailing zeros
// and a trailing point cut; within 1e-8 of zero, 0.
std::string graphviz_number(double value) {
  if (value > -1e-8 && value < 1e-8) value = 0;
  char text[400];
  std::snprintf(text, sizeof text, "%.02f", value);
  if (std::strchr(text, '.') != nullptr) {
    char* end = text + std::strlen(text);
    while (end[-1] == '0') *--end = '\0';
    if (end[-1] == '.') end[-1] = '\0';
  }
  return text;
}

std::string ours(double value) {
  char room[SVG_NUMBER_ROOM];
  return std::string(svg_number(value, room));
}

TEST(SvgNumberTest, ANumberIsSpelledAsGraphvizSpellsIt) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {5e-9, "0"},
      {-5e-9, "0"},
      // Not within 1e-8 of zero: printf's sign stays.
      {-0.003, "-0"},
      {12.5, "12.5"},
      {-3.1, "-3.1"},
      {100, "100"},
      {0.07, "0.07"},
      // The binary values next to the decimal ones decide the rounding.
      {2.675, "2.67"},
      {0.125, "0.12"},
      {0.375, "0.38"},
      {1234567.895, "1234567.9"},
      {1e20, "100000000000000000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& [value, spelled] : cases) {
    EXPECT_EQ(ours(value), spelled) << value;
    EXPECT_EQ(graphviz_number(value), spelled) << value;
  }
  EXPECT_EQ(ours(std::numeric_limits<double>::max()),
            graphviz_number(std::numeric_limits<double>::max()));
  EXPECT_EQ(ours(std::nan("")), graphviz_number(std::nan("")));
}

// Coordinates as a picture has them, in every range and at every rounding.
TEST(SvgNumberTest, EveryCoordinateOfAPictureMatches) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  std::uint64_t state = 7;
  for (int i = 0; i < 200000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    double scale = std::pow(10.0, static_cast<double>(state >> 60) - 4);
    double value = (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5) * scale;
    // Exact halves of a hundredth too, where the rounding of ties shows.
    if (i % 4 == 0) value = std::round(value * 200) / 200;
    ASSERT_EQ(ours(value), graphviz_number(value)) << value;
  }
}

#if KORVAXEN_POSIX_TESTS
// The program draws its SVG pictures with its own writer of their numbers;
// a picture drawn here, in a process without it, has Graphviz's. They are
// the same bytes.
TEST(SvgNumberTest, TheProgramsPictureIsGraphvizsOwn) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  const std::pair<const char*, std::string> maps[] = {
      {"the sample, laid out by neato", read_file(std::string(KORVAXEN_EXAMPLES) + "/sample.cap")},
      {"a large map, placed by sfdp", ring_capture(static_cast<int>(LARGE_MAP_SECTORS) + 100)},
  };
  for (const auto& [name, capture] : maps) {
    TempDir dir;
    write_file(dir.path("map.cap"), capture);
    ProcessResult run = run_binary(KORVAXEN_MAP_BINARY, {dir.path("map.cap"), dir.path("map.svg")});
    ASSERT_EQ(run.status, 0) << name << ": " << run.errors;
    std::string here = drawn_in_child(describe_map(store_from(capture)), "svg");
    EXPECT_TRUE(same_bytes(here, read_file(dir.path("map.svg")))) << name;
  }
}

#endif

}  // namespace
