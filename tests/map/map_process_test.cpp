// korvaxen-map run as a real process: what its main adds to the command
// tested in-process (map_command_test.cpp): nothing on the standard output
// but what --help and --version print, messages on the standard error, the
// exit status, the pictures drawn in their child process and the page by
// the map's name, a full disk, and standard descriptors closed at the start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "map/map_command.h"
#include "map_render.h"
#include "support/bytes_diff.h"
#include "support/child_program.h"
#include "support/process_cases.h"

#if KORVAXEN_POSIX_TESTS
#include <unistd.h>

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";
const std::string SAMPLE_DOT = std::string(KORVAXEN_TEST_DATA) + "/example_sample.dot";

TEST(MapProcessTest, MessagesGoToTheStandardErrorWithTheStatus) {
  TempDir dir;
  expect_process_runs(
      KORVAXEN_MAP_BINARY,
      {
          {{SAMPLE, dir.path("sample.dot")}, 0, "", ""},
          {{"--around", "99", SAMPLE, dir.path("none.dot")},
           1,
           "",
           "Sector 99 has never been displayed.\n"},
          {{"--version"}, 0, "korvaxen-map (KORVAXEN) " KORVAXEN_VERSION "\n", ""},
          {{SAMPLE},
           2,
           "",
           "korvaxen-map: at least 2 arguments are needed, a capture and a map; 1 given.\n\n" +
               map_usage()},
          {{"/no/such.cap", dir.path("none.svg")},
           3,
           "",
           "\n\nError - Cannot open file \"/no/such.cap\"!\n\n"},
      });
  EXPECT_TRUE(same_bytes(read_file(SAMPLE_DOT), read_file(dir.path("sample.dot"))));
  EXPECT_FALSE(std::filesystem::exists(dir.path("none.dot")));
  EXPECT_FALSE(std::filesystem::exists(dir.path("none.svg")));
}

TEST(MapProcessTest, TheEndingOfTheNameChoosesThePictureOrThePage) {
  TempDir dir;
  const std::pair<const char*, std::string> formats[] = {
      {"map.svg", "<?xml"},
      {"map.png", "\x89PNG\r\n\x1a\n"},
      {"map.pdf", "%PDF-"},
      {"MAP.DOT", "digraph"},
      {"Map.Svg", "<?xml"},
      {".dot", "digraph"},
      {"map.html", "<!DOCTYPE html>"},
      {"MAP.HTM", "<!DOCTYPE html>"},
  };
  for (const auto& [name, start] : formats) {
    ProcessResult result = run_binary(KORVAXEN_MAP_BINARY, {SAMPLE, dir.path(name)});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.output, "") << name;
    EXPECT_EQ(result.errors, "") << name;
    EXPECT_EQ(read_file(dir.path(name)).substr(0, start.size()), start) << name;
  }
}

TEST(MapProcessTest, APictureOnAFullDiskIsStatusThree) {
  TempDir dir;
  std::filesystem::create_symlink("/dev/full", dir.path("full.svg"));
  ProcessResult result = run_binary(KORVAXEN_MAP_BINARY, {SAMPLE, dir.path("full.svg")});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(same_bytes(
      "\n\nERROR - Cannot write output file \"" + dir.path("full.svg") + "\"!\n\n", result.errors));
}

// Descriptors closed when the run starts are the null device's before the
// capture, the map or the pipe from the drawing's child is opened: were the
// pipe to take descriptor 1 or 2, the child's own standard streams would
// cut it, and the picture would be lost. The map is whole either way.
TEST(MapProcessTest, ClosedStandardDescriptorsAreNotTakenByTheCaptureTheMapOrThePipe) {
  if (!can_draw_pictures()) GTEST_SKIP() << "this build draws no pictures";
  const std::vector<int> closed_sets[] = {{0}, {1}, {2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    SCOPED_TRACE(testing::PrintToString(closed));
    TempDir dir;
    for (const char* name : {"sample.dot", "sample.svg"}) {
      ChildProgram run(KORVAXEN_MAP_BINARY, {SAMPLE, dir.path(name)}, [&closed] {
        for (int descriptor : closed) close(descriptor);
      });
      EXPECT_EQ(describe_wait_status(run.wait()), "exited with 0") << name;
      EXPECT_EQ(run.output(), "") << name;
    }
    EXPECT_TRUE(same_bytes(read_file(SAMPLE_DOT), read_file(dir.path("sample.dot"))));
    std::string svg = read_file(dir.path("sample.svg"));
    EXPECT_TRUE(svg.starts_with("<?xml") && svg.ends_with("</svg>\n")) << svg.substr(0, 200);
  }
}

// A text of the capture that ends in a backslash, or has one inside, as
// Graphviz reads the DOT text back: the SVG's tooltips are the capture's
// texts.
TEST(MapProcessTest, ABackslashInATextIsTheCapturesOwnInThePicture) {
  TempDir dir;
  ProcessResult result =
      run_binary(KORVAXEN_MAP_BINARY,
                 {std::string(KORVAXEN_TEST_DATA) + "/map_backslash.cap", dir.path("map.svg")});
  EXPECT_EQ(result.status, 0) << result.errors;
  std::string svg = read_file(dir.path("map.svg"));
  EXPECT_NE(svg.find("title=\"Sector 5&#10;Port: Back\\\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("title=\"Sector 6&#10;Port: Slash\\ Row\""), std::string::npos) << svg;
}

}  // namespace
#endif
