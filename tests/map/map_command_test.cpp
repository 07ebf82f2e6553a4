// korvaxen-map run as a real process: the sample's DOT byte for byte, the
// formats by the map's name, and its messages, the stream each goes to and
// its exit statuses.
#include "map/map_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes_diff.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";

ProcessResult run_map_binary(const std::vector<std::string>& args) {
  return run_binary(KORVAXEN_MAP_BINARY, args);
}

std::string usage_after(const std::string& mistake) {
  return "korvaxen-map: " + mistake + "\n\n" + std::string(MAP_USAGE);
}

TEST(MapTest, TheSamplesDotIsTheGoldenFile) {
  TempDir dir;
  ProcessResult result = run_map_binary({SAMPLE, dir.path("sample.dot")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/example_sample.dot"),
                         read_file(dir.path("sample.dot"))));
}

// A map replaces the file of its name whole, as a report does, and leaves
// nothing else in its folder; a run that fails leaves that file as it was.
TEST(MapTest, AMapReplacesAnOldOneOnlyWhenItIsWritten) {
  TempDir dir;
  std::string map = dir.path("old.dot");
  write_file(map, std::string(100000, 'x'));
  ProcessResult result = run_map_binary({dir.path("missing.cap"), map});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(read_file(map), std::string(100000, 'x'));

  result = run_map_binary({SAMPLE, map});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/example_sample.dot"),
                         read_file(map)));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"old.dot"});
}

TEST(MapTest, TheEndingOfTheNameChoosesTheFormat) {
  TempDir dir;
  const std::pair<const char*, std::string> formats[] = {
      {"map.svg", "<?xml"}, {"map.png", "\x89PNG\r\n\x1a\n"},
      {"map.pdf", "%PDF-"}, {"MAP.DOT", "digraph"},
      {"Map.Svg", "<?xml"}, {".dot", "digraph"},
  };
  for (const auto& [name, start] : formats) {
    ProcessResult result = run_map_binary({SAMPLE, dir.path(name)});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.output, "") << name;
    EXPECT_EQ(result.errors, "") << name;
    EXPECT_EQ(read_file(dir.path(name)).substr(0, start.size()), start) << name;
  }
}

TEST(MapTest, WrongArgumentsPrintTheUsageWithTheMistakeAndWriteNothing) {
  TempDir dir;
  const std::string four = "\" does not end in .svg, .png, .pdf or .dot.";
  const std::string count = "2 arguments are needed, a capture and a map; ";
  for (const char* name : {"map.jpg", "map", "svg", "map.svg.txt", "map.dotx", "map."}) {
    ProcessResult result = run_map_binary({SAMPLE, dir.path(name)});
    EXPECT_EQ(result.status, 2) << name;
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "\"" + string.
    std::string mistake = "\"";
    mistake += dir.path(name);
    mistake += four;
    EXPECT_EQ(result.output, "") << name;
    EXPECT_TRUE(same_bytes(usage_after(mistake), result.errors)) << name;
  }
  const std::vector<std::vector<std::string>> counts = {
      {}, {SAMPLE}, {SAMPLE, dir.path("a.svg"), dir.path("b.svg")}};
  for (const auto& args : counts) {
    ProcessResult result = run_map_binary(args);
    EXPECT_EQ(result.status, 2) << args.size();
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(
        same_bytes(usage_after(count + std::to_string(args.size()) + " given."), result.errors));
  }
  const std::pair<std::vector<std::string>, std::string> options[] = {
      {{"--around", "5", SAMPLE, dir.path("a.svg")}, "unknown option \"--around\"."},
      {{SAMPLE, "-o", dir.path("a.svg")}, "unknown option \"-o\"."},
      {{SAMPLE, "--help=1", dir.path("a.svg")}, "option --help takes no value."},
  };
  for (const auto& [args, line] : options) {
    ProcessResult result = run_map_binary(args);
    EXPECT_EQ(result.status, 2) << line;
    EXPECT_EQ(result.output, "") << line;
    EXPECT_TRUE(same_bytes(usage_after(line), result.errors)) << line;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

TEST(MapTest, HelpAndVersionOnTheStandardOutputAndNoMapWritten) {
  TempDir dir;
  const std::string version = "korvaxen-map (KORVAXEN) " KORVAXEN_VERSION "\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--help"}, std::string(MAP_USAGE)},
      {{SAMPLE, dir.path("a.svg"), "--help"}, std::string(MAP_USAGE)},
      {{"--version"}, version},
      {{"--version", SAMPLE, dir.path("a.svg")}, version},
  };
  for (const auto& [args, output] : cases) {
    ProcessResult result = run_map_binary(args);
    EXPECT_EQ(result.status, 0) << output;
    EXPECT_TRUE(same_bytes(output, result.output));
    EXPECT_EQ(result.errors, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));

  // After --, a name that begins with hyphens is the map's, here in the
  // working folder.
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path(""));
  ProcessResult result = run_map_binary({SAMPLE, "--", "--help.dot"});
  std::filesystem::current_path(before);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(std::filesystem::exists(dir.path("--help.dot")));
}

TEST(MapTest, FailuresAreKorvaxensMessages) {
  TempDir dir;
  // A capture that cannot be read leaves no map behind.
  std::string missing = dir.path("missing.cap");
  ProcessResult result = run_map_binary({missing, dir.path("map.svg")});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(same_bytes("\n\nError - Cannot open file \"" + missing + "\"!\n\n", result.errors));
  EXPECT_FALSE(std::filesystem::exists(dir.path("map.svg")));

  std::string nowhere = dir.path("no-folder/map.dot");
  result = run_map_binary({SAMPLE, nowhere});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(
      same_bytes("\n\nERROR - Cannot open output file \"" + nowhere + "\"!\n\n", result.errors));

  // A full disk, as a drawing and as DOT text.
  for (const char* name : {"full.svg", "full.dot"}) {
    std::filesystem::create_symlink("/dev/full", dir.path(name));
    result = run_map_binary({SAMPLE, dir.path(name)});
    EXPECT_EQ(result.status, 3) << name;
    EXPECT_EQ(result.output, "") << name;
    EXPECT_TRUE(same_bytes("\n\nERROR - Cannot write output file \"" + dir.path(name) + "\"!\n\n",
                           result.errors));
  }
}

}  // namespace
