// korvaxen-map's command in-process: the sample's DOT byte for byte, the
// parts of the map, the format by the map's name, its messages and exit
// statuses, and the map file replaced only by a complete map. Only DOT maps
// are written here, and only failures that come before any drawing; the
// pictures are drawn in a child process, tested in map_process_test.cpp,
// and the pages are in page_data_test.cpp.
#include "map/map_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "map_render.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";
const std::string MAP_PART = std::string(KORVAXEN_TEST_DATA) + "/map_part.cap";

std::string usage_after(const std::string& mistake) {
  return "korvaxen-map: " + mistake + "\n\n" + map_usage();
}

// Runs korvaxen-map's command on `args` (after its name).
CommandRun run_map(const std::vector<std::string>& args) {
  std::vector<const char*> words = {"korvaxen-map"};
  for (const std::string& arg : args) words.push_back(arg.c_str());
  return map_command(words);
}

TEST(MapTest, TheSamplesDotIsTheGoldenFile) {
  TempDir dir;
  expect_command_runs(map_command, "korvaxen-map", SAMPLE,
                      {{{"@", dir.path("sample.dot")}, 0, "", ""}});
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/example_sample.dot"),
                         read_file(dir.path("sample.dot"))));
}

// A part of the map: the sectors around one, and a route with the sectors
// near it, as DOT text. The capture has a sector with the player's own
// fighters, one with hostile ones, a mined one, ports with trade letters,
// other ships, a warp to a sector never displayed and warps that lead on
// beyond each part.
TEST(MapTest, APartOfTheMapIsItsGoldenFile) {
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
    SCOPED_TRACE(golden);
    TempDir dir;
    std::vector<std::string> args = options;
    args.push_back(MAP_PART);
    args.push_back(dir.path("part.dot"));
    CommandRun run = run_map(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.messages, "");
    EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/" + golden),
                           read_file(dir.path("part.dot"))));
  }
}

// A text of the capture that ends in a backslash, or has one inside: the
// DOT text is its golden file (the backslash joined to the next line, so that
// it escapes no quote). map_process_test.cpp has Graphviz read it back.
TEST(MapTest, ABackslashInATextStaysTheCapturesOwn) {
  const std::string capture = std::string(KORVAXEN_TEST_DATA) + "/map_backslash.cap";
  TempDir dir;
  CommandRun run = run_map({capture, dir.path("map.dot")});
  EXPECT_EQ(run.status, 0) << run.messages;
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/map_backslash.dot"),
                         read_file(dir.path("map.dot"))));
}

// A part that cannot be drawn: its line on the standard error, status 1,
// and an old map of the name left as it was, nothing else written. The
// capture is read before anything is drawn, so a picture's name is told
// the same (where the build draws pictures at all).
TEST(MapTest, NoSectorOrNoRouteIsStatusOneAndLeavesTheOldMap) {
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
  std::vector<const char*> names = {"old.dot", "old.html"};
  if (can_draw_pictures()) names.push_back("old.svg");
  for (const char* name : names) {
    for (const auto& [options, message] : cases) {
      SCOPED_TRACE(std::string(name) + ": " + message);
      TempDir dir;
      write_file(dir.path(name), "old map");
      std::vector<std::string> args = options;
      args.push_back(MAP_PART);
      args.push_back(dir.path(name));
      CommandRun run = run_map(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, "");
      EXPECT_TRUE(same_bytes(message, run.messages));
      EXPECT_EQ(read_file(dir.path(name)), "old map");
      EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{name});
    }
  }
}

TEST(MapTest, AMapReplacesAnOldOneOnlyWhenItIsWritten) {
  TempDir dir;
  std::string map = dir.path("old.dot");
  write_file(map, std::string(100000, 'x'));
  EXPECT_EQ(run_map({dir.path("missing.cap"), map}).status, 3);
  EXPECT_EQ(read_file(map), std::string(100000, 'x'));

  EXPECT_EQ(run_map({SAMPLE, map}).status, 0);
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/example_sample.dot"),
                         read_file(map)));
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"old.dot"});
}

TEST(MapTest, TheEndingOfTheNameChoosesTheFormat) {
  const std::pair<const char*, std::optional<MapFormat>> names[] = {
      {"map.svg", MapFormat::svg},
      {"map.png", MapFormat::png},
      {"map.pdf", MapFormat::pdf},
      {"MAP.DOT", MapFormat::dot},
      {"Map.Svg", MapFormat::svg},
      {".dot", MapFormat::dot},
      {"a/b.c/map.Png", MapFormat::png},
      {"map.html", MapFormat::html},
      {"MAP.HTM", MapFormat::html},
      {"a.dot/map.Htm", MapFormat::html},
      {"map.jpg", std::nullopt},
      {"map", std::nullopt},
      {"svg", std::nullopt},
      {"map.svg.txt", std::nullopt},
      {"map.dotx", std::nullopt},
      {"map.html5", std::nullopt},
      {"map.", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, format] : names) EXPECT_EQ(map_format(name), format) << name;
}

// A build that cannot draw (the Windows one) says so for a picture's name,
// before it reads the capture, and writes nothing; it names the page and
// the DOT text, which it writes.
TEST(MapTest, ABuildWithoutPicturesNamesTheDotFormat) {
  if (can_draw_pictures()) GTEST_SKIP() << "this build draws pictures";
  TempDir dir;
  for (const char* format : {"svg", "png", "pdf"}) {
    std::string name = std::string("map.") + format;
    CommandRun run = run_map({dir.path("missing.cap"), dir.path(name)});
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_EQ(run.output, "") << name;
    EXPECT_TRUE(same_bytes("korvaxen-map: this build writes .html and .dot maps only, not ." +
                               std::string(format) +
                               ": name the map with .html to explore it in a browser, or with "
                               ".dot and draw it with Graphviz's tools.\n",
                           run.messages));
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

TEST(MapTest, WrongArgumentsPrintTheUsageWithTheMistakeAndWriteNothing) {
  TempDir dir;
  const std::string four = "\" does not end in .svg, .png, .pdf, .html, .htm or .dot.";
  const std::string count = "at least 2 arguments are needed, a capture and a map; ";
  std::vector<CommandCase> cases;
  for (const char* name : {"map.jpg", "map", "svg", "map.svg.txt", "map.dotx", "map."}) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "\"" + string.
    std::string mistake = "\"";
    mistake += dir.path(name);
    mistake += four;
    cases.push_back({{"@", dir.path(name)}, 2, "", usage_after(mistake)});
  }
  cases.push_back({{}, 2, "", usage_after(count + "0 given.")});
  cases.push_back({{"@"}, 2, "", usage_after(count + "1 given.")});
  // Every word before the map is a capture.
  cases.push_back({{"@", dir.path("a.svg"), dir.path("b.dot")},
                   3,
                   "",
                   "\n\nError - Cannot open file \"" + dir.path("a.svg") + "\"!\n\n"});
  const std::string a = dir.path("a.svg");
  const std::pair<std::vector<std::string>, std::string> options[] = {
      {{"--centre", "5", "@", a}, "unknown option \"--centre\"."},
      {{"@", "-o", a}, "unknown option \"-o\"."},
      {{"@", "--help=1", a}, "option --help takes no value."},
      // The options of a part of the map.
      {{"--within", "3", "@", a}, "option --within needs --around or --route."},
      {{"--safe", "@", a}, "option --safe needs --route."},
      {{"--around", "2", "--avoid", "5", "@", a}, "option --avoid needs --route."},
      {{"--around", "2", "--around", "3", "@", a}, "option --around is given more than once."},
      {{"--route", "2", "3", "--route", "2", "7", "@", a},
       "option --route is given more than once."},
      {{"--around", "0", "@", a},
       "--around is given \"0\", which is not a whole number from 1 to 65535."},
      {{"--around=65536", "@", a},
       "--around is given \"65536\", which is not a whole number from 1 to 65535."},
      {{"--route", "2", "x", "@", a},
       "--route is given \"x\", which is not a whole number from 1 to 65535."},
      {{"--route", "2", "@", a},
       "--route is given \"" + SAMPLE + "\", which is not a whole number from 1 to 65535."},
      {{"--around", "2", "--within", "0", "@", a},
       "--within is given \"0\", which is not a whole number from 1 to 50."},
      {{"--around", "2", "--within", "51", "@", a},
       "--within is given \"51\", which is not a whole number from 1 to 50."},
      {{"--route", "2", "3", "--avoid", "5,x", "@", a},
       "--avoid is given \"x\", which is not a whole number from 1 to 65535."},
      {{"@", a, "--around"}, "option --around needs a value."},
      {{"@", a, "--route", "2"}, "option --route needs 2 values."},
      {{"--route", "2", "3", "--safe", "--safe", "@", a}, "option --safe is given more than once."},
      {{"--within", "1", "--within", "2", "--around", "2", "@", a},
       "option --within is given more than once."},
  };
  for (const auto& [args, line] : options) cases.push_back({args, 2, "", usage_after(line)});
  expect_command_runs(map_command, "korvaxen-map", SAMPLE, cases);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

TEST(MapTest, HelpAndVersionOnTheStandardOutputAndNoMapWritten) {
  TempDir dir;
  const std::string version = "korvaxen-map (KORVAXEN) " KORVAXEN_VERSION "\n";
  expect_command_runs(map_command, "korvaxen-map", SAMPLE,
                      {
                          {{"--help"}, 0, map_usage(), ""},
                          {{"@", dir.path("a.svg"), "--help"}, 0, map_usage(), ""},
                          {{"--version"}, 0, version, ""},
                          {{"--version", "@", dir.path("a.svg")}, 0, version, ""},
                      });
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));

  // After --, a name that begins with hyphens is the map's, here in the
  // working folder.
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path(""));
  CommandRun run = run_map({SAMPLE, "--", "--help.dot"});
  std::filesystem::current_path(before);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(std::filesystem::exists(dir.path("--help.dot")));
}

TEST(MapTest, FailuresAreKorvaxensMessages) {
  TempDir dir;
  // A capture that cannot be read leaves no map behind.
  std::string missing = dir.path("missing.cap");
  std::string nowhere = dir.path("no-folder/map.dot");
  std::vector<CommandCase> cases = {
      {{missing, dir.path("map.dot")},
       3,
       "",
       "\n\nError - Cannot open file \"" + missing + "\"!\n\n"},
      {{"@", nowhere}, 3, "", "\n\nERROR - Cannot open output file \"" + nowhere + "\"!\n\n"},
  };
  cases.push_back({{missing, dir.path("map.html")},
                   3,
                   "",
                   "\n\nError - Cannot open file \"" + missing + "\"!\n\n"});
  if (can_draw_pictures()) {
    cases.push_back({{missing, dir.path("map.svg")},
                     3,
                     "",
                     "\n\nError - Cannot open file \"" + missing + "\"!\n\n"});
  }
  expect_command_runs(map_command, "korvaxen-map", SAMPLE, cases);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
#if KORVAXEN_POSIX_TESTS
  // A full disk.
  std::filesystem::create_symlink("/dev/full", dir.path("full.dot"));
  expect_command_runs(
      map_command, "korvaxen-map", SAMPLE,
      {{{"@", dir.path("full.dot")},
        3,
        "",
        "\n\nERROR - Cannot write output file \"" + dir.path("full.dot") + "\"!\n\n"}});
#endif
}

}  // namespace
