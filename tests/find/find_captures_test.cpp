// A game in several captures, asked in-process of korvaxen-find:
// tests/data/hideouts.cap cut in two at a display and inside one, read in
// either order, one of them from the standard input, and a missing one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/find_command.h"
#include "find_text.h"
#include "support/bytes_diff.h"
#include "support/command_cases.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

void expect_answers(const std::vector<CommandCase>& cases) {
  expect_command_runs(find_command, "korvaxen-find", "", cases);
}

// The capture, in two files cut where `cut` begins in it.
struct CutCapture {
  TempDir dir;
  std::string first = dir.path("first.cap");
  std::string second = dir.path("second.cap");

  explicit CutCapture(std::string_view cut) {
    std::string whole = read_file(std::string(KORVAXEN_TEST_DATA) + "/hideouts.cap");
    std::size_t at = whole.find(cut);
    EXPECT_NE(at, std::string::npos) << cut;
    write_file(first, whole.substr(0, at));
    write_file(second, whole.substr(at));
  }
};

const std::string BUBBLES =
    "    1  002  3 sectors: 010 011 012\n"
    "    2  003  5 sectors: 020 021 022 023 024\n";
const std::string DEAD_ENDS =
    "    1  006    port: Amber Quay, Class 1 (BBS)\n"
    "    3  005\n"
    "    3  042    port: Mirefall, Class 2 (BSB)\n";

TEST(FindCapturesTest, CutAtADisplayTheyAreOneGameInTheOrderGiven) {
  // The second display of 11, without the warp to 98, begins the second.
  CutCapture game("Sector: 11\nWarps lead to: 10, 12\n");
  const std::string& a = game.first;
  const std::string& b = game.second;
  expect_answers({
      {{a, b, "bubbles", "1"}, 0, BUBBLES, ""},
      {{a, b, "deadends", "1"}, 0, DEAD_ENDS, ""},
      {{a, b, "backdoors", "4"}, 0, "    2  070\n    -  080\n", ""},
      {{a, b, "unexplored", "1"}, 0, "    4  099    unexplored\n", ""},
      // The other way round, the display with the warp to 98 is the later
      // one: the bubble behind 2 is spoiled, and 98 is unexplored.
      {{b, a, "bubbles", "1"}, 0, "    2  003  5 sectors: 020 021 022 023 024\n", ""},
      {{b, a, "unexplored", "1"}, 0, "    4  098    unexplored\n    4  099    unexplored\n", ""},
      // Each alone is a part of the game: 4 is displayed in the first, the
      // warps into it are in the second.
      {{a, "backdoors", "4"}, 1, "", "No known one-way warp leads into sector 4.\n"},
      {{b, "backdoors", "4"}, 1, "", "Sector 4 has never been displayed.\n"},
      // A capture read twice is the same game.
      {{a, b, b, "bubbles", "1"}, 0, BUBBLES, ""},
      // The first word is a capture whatever it is; after it, a question
      // word is the question, so a capture named like one needs its folder.
      {{"pairs", "pairs", "1"}, 3, "", "\n\nError - Cannot open file \"pairs\"!\n\n"},
      {{a, "pairs", "pairs", "1"},
       2,
       "",
       "korvaxen-find: pairs needs 1 argument after it, a sector number; 2 given.\n\n" +
           find_usage()},
  });
}

TEST(FindCapturesTest, CutInsideADisplayItsEndEndsTheDisplay) {
  // 40 keeps its fighters and loses its warps; the second capture's warp
  // line stands outside any display, and is skipped.
  CutCapture game("Warps lead to: 4, 41, 42\n");
  const std::string& a = game.first;
  const std::string& b = game.second;
  expect_answers({
      // The way to 42 ends at 40, whose warps are not known.
      {{a, b, "deadends", "1"},
       0,
       "    1  006    port: Amber Quay, Class 1 (BBS)\n    3  005\n",
       ""},
      {{a, b, "bubbles", "1"}, 0, BUBBLES, ""},
      {{a, b, "backdoors", "40"}, 1, "", "Sector 40 has never been displayed.\n"},
      {{a, b, "backdoors", "4"}, 0, "    2  070\n    -  080\n", ""},
  });
}

TEST(FindCapturesTest, TheFirstCaptureThatCannotBeReadIsTheMessage) {
  CutCapture game("Sector: 30\n");
  std::string missing = game.dir.path("missing.cap");
  std::string other = game.dir.path("other.cap");
  expect_answers({
      {{game.first, missing, "bubbles", "1"},
       3,
       "",
       "\n\nError - Cannot open file \"" + missing + "\"!\n\n"},
      {{game.first, missing, game.dir.path(""), other, "deadends", "1"},
       3,
       "",
       "\n\nError - Cannot open file \"" + missing + "\"!\n\n"},
      {{"-", game.first, "-", "bubbles", "1"},
       2,
       "",
       "korvaxen-find: \"-\" is named more than once: the standard input can be read once "
       "only.\n\n" +
           find_usage()},
  });
}

#if KORVAXEN_POSIX_TESTS
// expect_answers(`cases`) with the standard input reading the file `path`
// for each.
void expect_answers_reading(const std::string& path, const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    int saved = dup(STDIN_FILENO);
    int file = open(path.c_str(), O_RDONLY);
    ASSERT_GE(file, 0) << path;
    dup2(file, STDIN_FILENO);
    close(file);
    expect_answers({c});
    dup2(saved, STDIN_FILENO);
    close(saved);
  }
}

TEST(FindCapturesTest, DashIsTheStandardInputAnywhereInTheCaptures) {
  CutCapture game("Sector: 11\nWarps lead to: 10, 12\n");
  expect_answers_reading(game.first, {
                                         {{"-", game.second, "bubbles", "1"}, 0, BUBBLES, ""},
                                         {{game.second, "-", "bubbles", "1"},
                                          0,
                                          "    2  003  5 sectors: 020 021 022 023 024\n",
                                          ""},
                                     });
  // A file named - is written with its folder.
  expect_answers_reading(
      game.second,
      {
          {{"./-", "bubbles", "1"}, 3, "", "\n\nError - Cannot open file \"./-\"!\n\n"},
      });
}
#endif

}  // namespace
