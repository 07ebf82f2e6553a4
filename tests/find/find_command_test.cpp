// korvaxen-find's command in-process over tests/data/find.cap: the three
// questions, with and without sectors to avoid, their messages, whether each
// is a result or a message, and the exit statuses.
#include "find/find_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_text.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

namespace {

const std::string FIND = std::string(KORVAXEN_TEST_DATA) + "/find.cap";

std::string usage_after(const std::string& mistake) {
  return "korvaxen-find: " + mistake + "\n\n" + find_usage();
}

void expect_runs(const std::vector<CommandCase>& cases) {
  expect_command_runs(find_command, "korvaxen-find", FIND, cases);
}

// The lines of the capture's ports and pairs, as found from sector 1.
const std::string P2 = "    1  002    port: Amber Quay, Class 1 (BBS)\n";
const std::string P3 = "    1  003    mined; port: Cobalt Hold, Class 2 (BSB)\n";
const std::string P4 =
    "    1  004    fighters: 500 (Iron Pact) [Offensive]; port: Dray Market, Class 3 (SBB)\n";
const std::string P5 = "    2  005    port: Eske Yard, Class 4 (SSB)\n";
const std::string P6 = "    2  006    port: Fenn Point, Class 5 (SBS)\n";
const std::string P7 = "    2  007    port: Gild Row, Class 6 (BBB)\n";
const std::string P8 = "    3  008    port: Holm Dock, Class 7 (SSS)\n";
const std::string P9 = "    3  009    port: Ivy Cross, Class 8 (BSS)\n";
const std::string PAIR_2_3 = "    1  002 <-> 003  BBS BSB  equipment to 3; organics to 2\n";
const std::string PAIR_2_5 =
    "    1  002 <-> 005  BBS SSB  equipment to 5; fuel ore, organics to 2\n";
const std::string U20 = "    2  020    unexplored\n";
const std::string U21 = "    3  021    unexplored\n";
const std::string U22 = "    4  022    unexplored\n";
const std::string PAIR_3_6 =
    "    1  003 <-> 006  BSB SBS  organics to 6; fuel ore, equipment to 3\n";

TEST(FindTest, TheThreeQuestions) {
  expect_runs({
      // Nearest first, then by number (1 lists its warps as 4, 3, 2). The
      // stardock (10), the empty port line (11) and the reported port (12)
      // have no letters; 1 has no port.
      {{"@", "port", "xxx", "1"}, 0, P2 + P3 + P4 + P5 + P6 + P7 + P8 + P9, ""},
      {{"@", "port", "xxB", "1"}, 0, P3 + P4 + P5 + P7, ""},
      {{"@", "port", "BsX", "1"}, 0, P3 + P9, ""},
      {{"@", "port", "sss", "1"}, 0, P8, ""},
      {{"@", "port", "SSB", "5"}, 0, "    0  005    port: Eske Yard, Class 4 (SSB)\n", ""},
      {{"@", "port", "xxx", "10"}, 0, "    1  009    port: Ivy Cross, Class 8 (BSS)\n", ""},
      // Two-way warps between ports that each sell what the other buys; 2
      // and 5 once although 5 lists its warp to 2 twice. Not 5 and 8 (SSS
      // buys nothing), nor 5 and 9 (one way only).
      {{"@", "pairs", "1"}, 0, PAIR_2_3 + PAIR_2_5 + PAIR_3_6, ""},
      // The nearer of the two comes first, whatever its number; then the
      // other's number.
      {{"@", "pairs", "8"},
       0,
       "    1  005 <-> 002  SSB BBS  fuel ore, organics to 2; equipment to 5\n"
       "    2  002 <-> 003  BBS BSB  equipment to 3; organics to 2\n"
       "    3  003 <-> 006  BSB SBS  organics to 6; fuel ore, equipment to 3\n",
       ""},
      {{"@", "pairs", "3"},
       0,
       "    0  003 <-> 002  BSB BBS  organics to 2; equipment to 3\n"
       "    0  003 <-> 006  BSB SBS  organics to 6; fuel ore, equipment to 3\n"
       "    1  002 <-> 005  BBS SSB  equipment to 5; fuel ore, organics to 2\n",
       ""},
      // The distance counts the warp into the sector never displayed.
      {{"@", "unexplored", "1"}, 0, U20 + U21 + U22, ""},
      {{"@", "unexplored", "00006"},
       0,
       "    1  021    unexplored\n    3  020    unexplored\n    6  022    unexplored\n",
       ""},
  });
}

TEST(FindTest, NothingFound) {
  expect_runs({
      {{"@", "port", "xxx", "12"},
       1,
       "",
       "No known port trades as xxx within reach of sector 12.\n"},
      // The letters as given, in their letter case.
      {{"@", "port", "sSs", "12"},
       1,
       "",
       "No known port trades as sSs within reach of sector 12.\n"},
      {{"@", "pairs", "10"}, 1, "", "No known trade pair is within reach of sector 10.\n"},
      {{"@", "unexplored", "12"}, 1, "", "No unexplored sector is within reach of sector 12.\n"},
      // A sector never displayed, though a warp leads there, or not known at all.
      {{"@", "unexplored", "20"}, 1, "", "Sector 20 has never been displayed.\n"},
      {{"@", "port", "xxB", "099"}, 1, "", "Sector 99 has never been displayed.\n"},
      {{"@", "pairs", "65535"}, 1, "", "Sector 65535 has never been displayed.\n"},
  });
}

TEST(FindTest, SectorsToAvoidAndSafeWays) {
  expect_runs({
      // --safe passes neither the mines of 3 nor the fighters of 4, but the
      // player's own of 10 (from 1 the long way round to 22, from 9 through
      // 10); 3 and 4 themselves are found, as ends of a way.
      {{"@", "--safe", "port", "xxB", "1"}, 0, P3 + P4 + P5, ""},
      {{"@", "port", "BBB", "1", "--safe"},
       1,
       "",
       "No known port trades as BBB within reach of sector 1.\n"},
      // Without 3, 6 is out of reach, and its pair with it.
      {{"--safe", "@", "pairs", "1"}, 0, PAIR_2_3 + PAIR_2_5, ""},
      {{"@", "--safe", "unexplored", "1"}, 0, U20 + "    6  022    unexplored\n", ""},
      {{"@", "--safe", "unexplored", "9"}, 0, "    3  022    unexplored\n", ""},
      // --avoid lists and repeats, anywhere; the sector found is never
      // avoided, nor is the start.
      {{"@", "--avoid", "2", "port", "xxB", "1"}, 0, P3 + P4 + P7, ""},
      {{"@", "port", "--avoid=2", "xxB", "--avoid", "4", "1"}, 0, P3 + P4, ""},
      {{"@", "--avoid", "7", "port", "BBB", "1"}, 0, P7, ""},
      {{"@", "--avoid", "1,5", "port", "SSB", "5"},
       0,
       "    0  005    port: Eske Yard, Class 4 (SSB)\n",
       ""},
      {{"@", "--avoid", "2", "pairs", "1"}, 0, PAIR_2_3 + PAIR_3_6, ""},
      {{"@", "--avoid", "2", "unexplored", "1"}, 0, U21 + U22, ""},
      {{"@", "--avoid", "2,6,11", "unexplored", "1"},
       1,
       "",
       "No unexplored sector is within reach of sector 1.\n"},
  });
}

TEST(FindTest, HelpAndVersionOnTheStandardOutput) {
  const std::string version = "korvaxen-find (KORVAXEN) " KORVAXEN_VERSION "\n";
  expect_runs({
      {{"--help"}, 0, find_usage(), ""},
      {{"@", "pairs", "--help"}, 0, find_usage(), ""},
      {{"--version"}, 0, version, ""},
      {{"@", "port", "--version", "nonsense"}, 0, version, ""},
  });
}

TEST(FindTest, EveryBadArgumentPrintsTheUsageWithTheMistake) {
  const std::string few =
      "at least 3 arguments are needed, a capture, a question and a sector number; ";
  const std::string port =
      "port needs 2 arguments after it, its trade letters and a sector number; ";
  const std::string questions =
      "\", which is not port, pairs, unexplored, deadends, bubbles or backdoors.";
  const std::string not_letters = "\", which is not three letters, each B, S or x.";
  expect_runs({
      {{}, 2, "", usage_after(few + "0 given.")},
      {{"@"}, 2, "", usage_after(few + "1 given.")},
      {{"@", "--safe", "--avoid", "5"}, 2, "", usage_after(few + "1 given.")},
      {{"@", "ports", "1"}, 2, "", usage_after("<question> is \"ports" + questions)},
      {{"@", "Pairs", "1"}, 2, "", usage_after("<question> is \"Pairs" + questions)},
      {{"@", "port", "1"}, 2, "", usage_after(port + "1 given.")},
      {{"@", "port", "xxB", "1", "2"}, 2, "", usage_after(port + "3 given.")},
      {{"@", "pairs"},
       2,
       "",
       usage_after("pairs needs 1 argument after it, a sector number; 0 given.")},
      {{"@", "unexplored", "1", "2"},
       2,
       "",
       usage_after("unexplored needs 1 argument after it, a sector number; 2 given.")},
      {{"@", "port", "xxBB", "1"}, 2, "", usage_after("<letters> is \"xxBB" + not_letters)},
      {{"@", "port", "xyB", "1"}, 2, "", usage_after("<letters> is \"xyB" + not_letters)},
      {{"@", "port", "", "1"}, 2, "", usage_after("<letters> is \"" + not_letters)},
      {{"@", "port", "xxB", "0"},
       2,
       "",
       usage_after("<from> is \"0\", which is not a whole number from 1 to 65535.")},
      {{"@", "pairs", "65536"},
       2,
       "",
       usage_after("<from> is \"65536\", which is not a whole number from 1 to 65535.")},
      // The first mistake is the one named; the capture is not read.
      {{"no-such.cap", "port", "SBX!", "x"},
       2,
       "",
       usage_after("<letters> is \"SBX!" + not_letters)},
      {{"@", "--avoid", "2,x", "pairs", "1"},
       2,
       "",
       usage_after("--avoid is given \"x\", which is not a whole number from 1 to 65535.")},
      // After --, an option's name is an operand.
      {{"@", "pairs", "--", "--safe"},
       2,
       "",
       usage_after("<from> is \"--safe\", which is not a whole number from 1 to 65535.")},
      {{"@", "pairs", "1", "--avoid"}, 2, "", usage_after("option --avoid needs a value.")},
      {{"@", "pairs", "1", "--safe=yes"}, 2, "", usage_after("option --safe takes no value.")},
      {{"@", "pairs", "1", "--near"}, 2, "", usage_after("unknown option \"--near\".")},
  });
}

TEST(FindTest, FailuresAreKorvaxensMessages) {
  TempDir dir;
  std::string missing = dir.path("missing.cap");
  expect_runs({
      {{missing, "pairs", "1"}, 3, "", "\n\nError - Cannot open file \"" + missing + "\"!\n\n"},
      {{dir.path(""), "unexplored", "1"},
       3,
       "",
       "\n\nError - Cannot open file \"" + dir.path("") + "\"!\n\n"},
  });
}

// The last sector number is a sector like any other: a warp to 65535 that
// no display shows is unexplored.
TEST(FindTest, AWarpToTheLastSectorIsFoundUnexplored) {
  TempDir dir;
  write_file(dir.path("edge.cap"), "Sector: 1\r\nWarps lead to: 65535\r\n\r\n");
  expect_command_runs(find_command, "korvaxen-find", dir.path("edge.cap"),
                      {{{"@", "unexplored", "1"}, 0, "    1  65535  unexplored\n", ""}});
}

}  // namespace
