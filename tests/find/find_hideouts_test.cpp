// korvaxen-find's questions of where to hide a base, asked in-process over
// tests/data/hideouts.cap: dead ends, bubbles and back doors with --max,
// --within, --safe and --avoid, their messages and statuses; and --within
// for the trade and exploring questions over tests/data/find.cap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/find_command.h"
#include "find_text.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

namespace {

const std::string HIDEOUTS = std::string(KORVAXEN_TEST_DATA) + "/hideouts.cap";
const std::string FIND = std::string(KORVAXEN_TEST_DATA) + "/find.cap";

void expect_answers(const std::string& capture, const std::vector<CommandCase>& cases) {
  expect_command_runs(find_command, "korvaxen-find", capture, cases);
}

std::string usage_after(const std::string& mistake) {
  return "korvaxen-find: " + mistake + "\n\n" + find_usage();
}

const std::string BUBBLE_2 = "    1  002  3 sectors: 010 011 012\n";
const std::string BUBBLE_3 = "    2  003  5 sectors: 020 021 022 023 024\n";
const std::string BUBBLE_22 = "    4  022  2 sectors: 023 024\n";
const std::string END_6 = "    1  006    port: Amber Quay, Class 1 (BBS)\n";
const std::string END_5 = "    3  005\n";
const std::string END_42 = "    3  042    port: Mirefall, Class 2 (BSB)\n";

TEST(FindHideoutsTest, DeadEnds) {
  expect_answers(
      HIDEOUTS, {
                    // 60 and 80 are dead ends too, but no warp leads into them; 41 and
                    // 99, tied to one sector each, have no known warps.
                    {{"@", "deadends", "1"}, 0, END_6 + END_5 + END_42, ""},
                    // The start is one, at no distance; from it the rest, one way.
                    {{"@", "deadends", "60"},
                     0,
                     "    0  060\n"
                     "    2  006    port: Amber Quay, Class 1 (BBS)\n"
                     "    4  005\n"
                     "    4  042    port: Mirefall, Class 2 (BSB)\n",
                     ""},
                    {{"@", "deadends", "1", "--within", "1"}, 0, END_6, ""},
                    {{"@", "--within=3", "deadends", "1"}, 0, END_6 + END_5 + END_42, ""},
                    // The mines of 3 and the fighters of 40 close the ways to 5 and 42.
                    {{"@", "--safe", "deadends", "1"}, 0, END_6, ""},
                    {{"@", "--avoid", "2,4", "deadends", "1"}, 0, END_6, ""},
                    // A dead end at the end of a way is never avoided itself.
                    {{"@", "--avoid", "6", "deadends", "1"}, 0, END_6 + END_5 + END_42, ""},
                    {{"@", "deadends", "41"}, 1, "", "No dead end is within reach of sector 41.\n"},
                    {{"@", "deadends", "1", "--within", "0"},
                     1,
                     "",
                     "No dead end is within reach of sector 1.\n"},
                    {{"@", "deadends", "99"}, 1, "", "Sector 99 has never been displayed.\n"},
                });
}

TEST(FindHideoutsTest, Bubbles) {
  expect_answers(
      HIDEOUTS,
      {
          // The spoiled ones are left out: 30 and 31 (a warp to 99), 40 to 42
          // (41 from a report), 50 and 51 (a second entrance). The bubble of 23
          // and 24 is inside the one behind 3.
          {{"@", "bubbles", "1"}, 0, BUBBLE_2 + BUBBLE_3, ""},
          // Too large, the one behind 3 gives way to the one inside it.
          {{"@", "--max", "4", "bubbles", "1"}, 0, BUBBLE_2 + BUBBLE_22, ""},
          {{"@", "bubbles", "--max=2", "1"}, 0, "    2  010  2 sectors: 011 012\n" + BUBBLE_22, ""},
          {{"@", "--max", "65535", "bubbles", "1"}, 0, BUBBLE_2 + BUBBLE_3, ""},
          // From inside: the start's own part is no bubble, the rest of the game
          // behind 3 is spoiled, and the bubble behind 2 is inside it.
          {{"@", "bubbles", "22"},
           0,
           "    0  022  2 sectors: 023 024\n    3  002  3 sectors: 010 011 012\n",
           ""},
          {{"@", "bubbles", "11"}, 0, "    3  003  5 sectors: 020 021 022 023 024\n", ""},
          {{"@", "--within", "1", "bubbles", "1"}, 0, BUBBLE_2, ""},
          // Nesting first, then --within: the bubble behind 22 stays hidden.
          {{"@", "--within", "4", "bubbles", "1"}, 0, BUBBLE_2 + BUBBLE_3, ""},
          // The gate is the end of its way: never avoided, though the mines of 3
          // keep the way on to 22 closed.
          {{"@", "--safe", "--max", "3", "bubbles", "1"}, 0, BUBBLE_2, ""},
          {{"@", "--avoid", "3", "bubbles", "1"}, 0, BUBBLE_2 + BUBBLE_3, ""},
          {{"@", "--avoid", "2", "--avoid", "4", "bubbles", "1"}, 0, BUBBLE_2, ""},
          {{"@", "bubbles", "1", "--within", "0"},
           1,
           "",
           "No bubble of at most 25 sectors is within reach of sector 1.\n"},
          {{"@", "bubbles", "60", "--max", "2", "--avoid", "1"},
           1,
           "",
           "No bubble of at most 2 sectors is within reach of sector 60.\n"},
          {{"@", "bubbles", "98"}, 1, "", "Sector 98 has never been displayed.\n"},
      });
}

TEST(FindHideoutsTest, BackDoors) {
  expect_answers(
      HIDEOUTS,
      {
          // 70 lists its warp twice; no way leads to 80.
          {{"@", "backdoors", "4"}, 0, "    2  070\n    -  080\n", ""},
          {{"@", "backdoors", "1"}, 0, "    -  060\n", ""},
          {{"@", "backdoors", "51"}, 0, "    4  003    mined\n", ""},
          {{"@", "--safe", "backdoors", "51"}, 0, "    4  003    mined\n", ""},
          {{"@", "--avoid", "1", "backdoors", "51"}, 0, "    -  003    mined\n", ""},
          {{"@", "--within", "2", "backdoors", "4"}, 0, "    2  070\n", ""},
          {{"@", "--within", "3", "backdoors", "51"},
           1,
           "",
           "No known one-way warp leads into sector 51.\n"},
          {{"@", "backdoors", "3"}, 1, "", "No known one-way warp leads into sector 3.\n"},
          // Its warps must be known: a report's sector, one never displayed.
          {{"@", "backdoors", "41"}, 1, "", "Sector 41 has never been displayed.\n"},
          {{"@", "backdoors", "99"}, 1, "", "Sector 99 has never been displayed.\n"},
      });
}

TEST(FindHideoutsTest, WithinForEveryQuestion) {
  expect_answers(
      FIND, {
                {{"@", "--within", "1", "port", "xxB", "1"},
                 0,
                 "    1  003    mined; port: Cobalt Hold, Class 2 (BSB)\n"
                 "    1  004    fighters: 500 (Iron Pact) [Offensive]; port: Dray Market, Class 3 "
                 "(SBB)\n",
                 ""},
                {{"@", "--within", "0", "port", "SSB", "5"},
                 0,
                 "    0  005    port: Eske Yard, Class 4 (SSB)\n",
                 ""},
                {{"@", "--within", "0", "port", "xxB", "1"},
                 1,
                 "",
                 "No known port trades as xxB within reach of sector 1.\n"},
                // A pair's distance is its nearer sector's.
                {{"@", "--within", "1", "pairs", "8"},
                 0,
                 "    1  005 <-> 002  SSB BBS  fuel ore, organics to 2; equipment to 5\n",
                 ""},
                {{"@", "--within", "0", "pairs", "8"},
                 1,
                 "",
                 "No known trade pair is within reach of sector 8.\n"},
                {{"@", "--within", "3", "unexplored", "1"},
                 0,
                 "    2  020    unexplored\n    3  021    unexplored\n",
                 ""},
                {{"@", "--within", "65535", "unexplored", "1"},
                 0,
                 "    2  020    unexplored\n    3  021    unexplored\n    4  022    unexplored\n",
                 ""},
            });
}

TEST(FindHideoutsTest, MistakesOfTheNewQuestionsAndOptions) {
  const std::string questions =
      "\", which is not port, pairs, unexplored, deadends, bubbles or backdoors.";
  expect_answers(
      HIDEOUTS,
      {
          {{"@", "--max", "3", "deadends", "1"},
           2,
           "",
           usage_after("option --max needs the question bubbles.")},
          {{"@", "backdoors", "1", "--max=25"},
           2,
           "",
           usage_after("option --max needs the question bubbles.")},
          {{"@", "--max", "1", "bubbles", "1"},
           2,
           "",
           usage_after("--max is given \"1\", which is not a whole number from 2 to 65535.")},
          {{"@", "--max", "65536", "bubbles", "1"},
           2,
           "",
           usage_after("--max is given \"65536\", which is not a whole number from 2 to 65535.")},
          {{"@", "--within", "-1", "deadends", "1"},
           2,
           "",
           usage_after("--within is given \"-1\", which is not a whole number from 0 to 65535.")},
          {{"@", "--within", "1", "--within", "2", "deadends", "1"},
           2,
           "",
           usage_after("option --within is given more than once.")},
          {{"@", "--max", "3", "--max", "3", "bubbles", "1"},
           2,
           "",
           usage_after("option --max is given more than once.")},
          {{"@", "bubbles"},
           2,
           "",
           usage_after("bubbles needs 1 argument after it, a sector number; 0 given.")},
          {{"@", "backdoors", "1", "2"},
           2,
           "",
           usage_after("backdoors needs 1 argument after it, a sector number; 2 given.")},
          {{"@", "backdoors", "x"},
           2,
           "",
           usage_after("<sector> is \"x\", which is not a whole number from 1 to 65535.")},
          {{"@", "deadends", "0"},
           2,
           "",
           usage_after("<from> is \"0\", which is not a whole number from 1 to 65535.")},
          {{"@", "deadend", "1"}, 2, "", usage_after("<question> is \"deadend" + questions)},
          {{"@", "Bubbles", "1"}, 2, "", usage_after("<question> is \"Bubbles" + questions)},
      });
}

}  // namespace
