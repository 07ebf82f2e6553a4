// korvaxen-map in-process over a game in several captures: the sample cut in
// two between blocks is the sample's map and page, and a capture that cannot
// be read, first or later, leaves no map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "map/map_command.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";

// The DOT text is the sample's golden file, and the page the one of the
// whole sample that this build writes (where it lays maps out, with the
// picture's layout of the whole).
TEST(MapCapturesTest, TwoHalvesOfTheSampleAreTheSamplesMap) {
  TempDir dir;
  std::string whole = read_file(SAMPLE);
  // A command line at the top level, half way.
  std::size_t cut = whole.find("Command [", whole.size() / 2);
  ASSERT_NE(cut, std::string::npos);
  write_file(dir.path("first.cap"), whole.substr(0, cut));
  write_file(dir.path("second.cap"), whole.substr(cut));
  expect_command_runs(
      map_command, "korvaxen-map", SAMPLE,
      {{{dir.path("first.cap"), dir.path("second.cap"), dir.path("m.dot")}, 0, "", ""},
       {{dir.path("first.cap"), dir.path("second.cap"), dir.path("m.html")}, 0, "", ""},
       {{"@", dir.path("whole.html")}, 0, "", ""}});
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/example_sample.dot"),
                         read_file(dir.path("m.dot"))));
  EXPECT_TRUE(same_bytes(read_file(dir.path("whole.html")), read_file(dir.path("m.html"))));
}

TEST(MapCapturesTest, ACaptureThatCannotBeReadLeavesNoMap) {
  TempDir dir;
  const std::string missing = dir.path("missing.cap");
  // The words, and the capture named: the first that cannot be opened.
  const std::pair<std::vector<std::string>, std::string> runs[] = {
      {{SAMPLE, missing, dir.path("m.dot")}, missing},
      {{missing, SAMPLE, dir.path("n.dot")}, missing},
      {{SAMPLE, missing, dir.path("m.html")}, missing},
      {{SAMPLE, dir.path(""), missing, "--around", "214", dir.path("m.dot")}, dir.path("")},
  };
  for (const auto& [words, named] : runs) {
    expect_command_runs(map_command, "korvaxen-map", "",
                        {{words, 3, "", "\n\nError - Cannot open file \"" + named + "\"!\n\n"}});
    EXPECT_FALSE(std::filesystem::exists(dir.path("m.dot")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("n.dot")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("m.html")));
  }
  expect_command_runs(
      map_command, "korvaxen-map", "",
      {{{"-", SAMPLE, "-", dir.path("m.dot")},
        2,
        "",
        "korvaxen-map: \"-\" is named more than once: the standard input can be read once "
        "only.\n\n" +
            map_usage()}});
  EXPECT_FALSE(std::filesystem::exists(dir.path("m.dot")));
}

}  // namespace
