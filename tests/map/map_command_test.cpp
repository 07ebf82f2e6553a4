// korvaxen-map run as a real process: the sample's DOT byte for byte, the
// formats by the map's name, and its messages, the stream each goes to and
// its exit statuses.
#include "map/map_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/bytes_diff.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";

ProcessResult run_map_binary(const std::vector<std::string>& args) {
  return run_binary(KORVAXEN_MAP_BINARY, args);
}

std::string usage_after(const std::string& mistake) {
  return "korvaxen-map: " + mistake + "\n\n" + map_usage();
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
// A part of the map: the sectors around one, and a route with the sectors
// near it, as DOT text. The capture has a sector with the player's own
// fighters, one with hostile ones, a mined one, ports with trade letters,
// other ships, a warp to a sector never displayed and warps that lead on
// beyond each part.
TEST(MapTest, APartOfTheMapIsItsGoldenFile) {
  const std::string capture = std::string(KORVAXEN_TEST_DATA) + "/map_part.cap";
  const std::pair<std::vector<std::string>, const char*> parts[] = {
      // Within 2 of 11, counting warps either way: 20 leads to 10, 13 to
      // 900, which was never displayed; 15 and 30 lead on beyond.
      {{"--around", "11"}, "map_part_around.dot"},
      // The route 10, 30, 14, 16, 17 past the avoided 13, its sectors and
      // warps highlighted, and within 1 of it and of 21.
      {{"--route", "10", "17", "--avoid", "13", "--within", "1", "--around", "21"},
       "map_part_route.dot"},
  };
  for (const auto& [options, golden] : parts) {
    TempDir dir;
    std::vector<std::string> args = options;
    args.push_back(capture);
    args.push_back(dir.path("part.dot"));
    ProcessResult result = run_map_binary(args);
    EXPECT_EQ(result.status, 0) << golden;
    EXPECT_EQ(result.output, "") << golden;
    EXPECT_EQ(result.errors, "") << golden;
    EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/" + golden),
                           read_file(dir.path("part.dot"))))
        << golden;
  }
}

// A part that cannot be drawn: its line on the standard error, status 1,
// and an old map of the name left as it was, nothing else written.
TEST(MapTest, NoSectorOrNoRouteIsStatusOneAndLeavesTheOldMap) {
  const std::string capture = std::string(KORVAXEN_TEST_DATA) + "/map_part.cap";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--around", "99"}, "Sector 99 has never been displayed.\n"},
      // Only a warp leads to 900: its warps are not known.
      {{"--around", "900"}, "Sector 900 has never been displayed.\n"},
      {{"--route", "900", "10"},
       "No known route from 900 to 10: sector 900 has never been displayed.\n"},
      {{"--route", "10", "99"},
       "No known route from 10 to 99: sector 99 has never been displayed, and no known warp "
       "leads to it.\n"},
      {{"--route", "98", "99"},
       "No known route from 98 to 99: sectors 98 and 99 have never been displayed.\n"},
      {{"--route", "10", "21"},
       "No known route from 10 to 21: no chain of known warps leads from 10 to 21.\n"},
      {{"--route", "10", "17", "--safe", "--avoid", "11"},
       "No known route from 10 to 17: every chain of known warps from 10 to 17 passes a sector "
       "to avoid.\n"},
      // The sector of --around is looked for first.
      {{"--around", "99", "--route", "10", "21"}, "Sector 99 has never been displayed.\n"},
  };
  for (const char* name : {"old.svg", "old.dot"}) {
    for (const auto& [options, message] : cases) {
      TempDir dir;
      write_file(dir.path(name), "old map");
      std::vector<std::string> args = options;
      args.push_back(capture);
      args.push_back(dir.path(name));
      ProcessResult result = run_map_binary(args);
      EXPECT_EQ(result.status, 1) << message;
      EXPECT_EQ(result.output, "") << message;
      EXPECT_TRUE(same_bytes(message, result.errors)) << name;
      EXPECT_EQ(read_file(dir.path(name)), "old map") << message;
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("")),
                              std::filesystem::directory_iterator()),
                1)
          << message;
    }
  }
}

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
    ProcessResult result = run_map_binary({SAMPLE, dir.path(name)});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.output, "") << name;
    EXPECT_EQ(result.errors, "") << name;
    EXPECT_EQ(read_file(dir.path(name)).substr(0, start.size()), start) << name;
  }
}

TEST(MapTest, WrongArgumentsPrintTheUsageWithTheMistakeAndWriteNothing) {
  TempDir dir;
  const std::string four = "\" does not end in .svg, .png, .pdf, .html, .htm or .dot.";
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
      {{"--centre", "5", SAMPLE, dir.path("a.svg")}, "unknown option \"--centre\"."},
      {{SAMPLE, "-o", dir.path("a.svg")}, "unknown option \"-o\"."},
      {{SAMPLE, "--help=1", dir.path("a.svg")}, "option --help takes no value."},
      // The options of a part of the map.
      {{"--within", "3", SAMPLE, dir.path("a.svg")}, "option --within needs --around or --route."},
      {{"--safe", SAMPLE, dir.path("a.svg")}, "option --safe needs --route."},
      {{"--around", "2", "--avoid", "5", SAMPLE, dir.path("a.svg")},
       "option --avoid needs --route."},
      {{"--around", "2", "--around", "3", SAMPLE, dir.path("a.svg")},
       "option --around is given more than once."},
      {{"--route", "2", "3", "--route", "2", "7", SAMPLE, dir.path("a.svg")},
       "option --route is given more than once."},
      {{"--around", "0", SAMPLE, dir.path("a.svg")},
       "--around is given \"0\", which is not a whole number from 1 to 65535."},
      {{"--around=65536", SAMPLE, dir.path("a.svg")},
       "--around is given \"65536\", which is not a whole number from 1 to 65535."},
      {{"--route", "2", "x", SAMPLE, dir.path("a.svg")},
       "--route is given \"x\", which is not a whole number from 1 to 65535."},
      {{"--around", "2", "--within", "0", SAMPLE, dir.path("a.svg")},
       "--within is given \"0\", which is not a whole number from 1 to 50."},
      {{"--around", "2", "--within", "51", SAMPLE, dir.path("a.svg")},
       "--within is given \"51\", which is not a whole number from 1 to 50."},
      {{"--route", "2", "3", "--avoid", "5,x", SAMPLE, dir.path("a.svg")},
       "--avoid is given \"x\", which is not a whole number from 1 to 65535."},
      {{SAMPLE, dir.path("a.svg"), "--around"}, "option --around needs a value."},
      {{"--route", "2", "3", "--safe", "--safe", SAMPLE, dir.path("a.svg")},
       "option --safe is given more than once."},
      {{"--within", "1", "--within", "2", "--around", "2", SAMPLE, dir.path("a.svg")},
       "option --within is given more than once."},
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
      {{"--help"}, map_usage()},
      {{SAMPLE, dir.path("a.svg"), "--help"}, map_usage()},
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
