// The companions' shell in-process, through a companion of the tests' own:
// where options and operands may stand, --help, --version, --, the mistakes
// and the failures, each with its stream and status.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "support/bytes_diff.h"

namespace {

constexpr std::string_view USAGE = "Usage: korvaxen-test [--safe] [--avoid N] <a>...\n";
std::string test_usage() { return std::string(USAGE); }
constexpr Companion TEST_PROGRAM = {"korvaxen-test", test_usage};

// What the test companion saw: its flag, its options and its operands, one
// line each.
CommandRun run_test_program(const std::vector<std::string>& words) {
  std::vector<const char*> args = {"korvaxen-test"};
  for (const std::string& word : words) args.push_back(word.c_str());
  CommandLine line(TEST_PROGRAM);
  bool safe = false;
  std::vector<std::string> avoid;
  std::vector<std::string> pairs;
  std::vector<std::uint32_t> within;
  std::vector<std::uint16_t> sectors;
  line.flag("--safe", safe);
  line.option("--avoid", avoid, 1, CommandLine::Repeat::MANY);
  line.option("--pair", pairs, 2, CommandLine::Repeat::MANY);
  line.numbers("--within", within, {0, 9});
  line.sector_lists("--sectors", sectors);
  return line.run(args, [&](std::span<const std::string> operands) -> CommandRun {
    if (std::ranges::find(operands, "bad") != operands.end()) {
      throw UsageError("an operand is bad.");
    }
    auto listed = [](auto words) {
      std::string text;
      for (const std::string& word : words) text += "[" + word + "]";
      return text + "\n";
    };
    return {STATUS_DONE,
            std::string(safe ? "safe\n" : "") + "avoid " + listed(avoid) + "pairs " +
                listed(pairs) + "operands " + listed(operands),
            ""};
  });
}

// The line goes after the program's name, and a blank line parts it from the usage.
std::string mistake(const std::string& line) {
  return "korvaxen-test: " + line + "\n\n" + std::string(USAGE);
}

// The expected run is given in the order status, output, messages.
struct LineCase {
  std::vector<std::string> words;
  CommandRun run;
};

// The words are printed with each failure, since the cases share these checks and the line number
// alone would not tell them apart.
void expect_runs(std::span<const LineCase> cases) {
  for (const LineCase& c : cases) {
    CommandRun run = run_test_program(c.words);
    std::string words = testing::PrintToString(c.words);
    EXPECT_EQ(run.status, c.run.status) << words;
    EXPECT_TRUE(same_bytes(c.run.output, run.output)) << words;
    EXPECT_TRUE(same_bytes(c.run.messages, run.messages)) << words;
  }
}

TEST(CommandLineTest, OptionsAndOperandsInAnyOrderUntilTheDoubleDash) {
  const LineCase cases[] = {
      {{}, {0, "avoid \npairs \noperands \n", ""}},
      {{"a", "b"}, {0, "avoid \npairs \noperands [a][b]\n", ""}},
      {{"a", "--safe", "b", "--avoid", "5", "c", "--avoid=6,7"},
       {0, "safe\navoid [5][6,7]\npairs \noperands [a][b][c]\n", ""}},
      {{"--safe", "--pair", "1", "2", "x", "--pair=3", "4"},
       {0, "safe\navoid \npairs [1][2][3][4]\noperands [x]\n", ""}},
      // A value is the next word, whatever it looks like.
      {{"--avoid", "--safe", "--avoid", "-1"}, {0, "avoid [--safe][-1]\npairs \noperands \n", ""}},
      // A word that begins with one hyphen and a digit, or is one hyphen,
      // is an operand.
      {{"-1", "-"}, {0, "avoid \npairs \noperands [-1][-]\n", ""}},
      // A word that begins with a slash is an operand on every system: a
      // path, never an option written the Windows way.
      {{"/safe", "/avoid", "5", "/tmp/a.cap"},
       {0, "avoid \npairs \noperands [/safe][/avoid][5][/tmp/a.cap]\n", ""}},
      {{"a", "--", "--safe", "--help", "-x", "--"},
       {0, "avoid \npairs \noperands [a][--safe][--help][-x][--]\n", ""}},
      {{"--", "--"}, {0, "avoid \npairs \noperands [--]\n", ""}},
  };
  expect_runs(cases);
}

TEST(CommandLineTest, NumberOptionsGiveTheirValues) {
  const char* const args[] = {"korvaxen-test", "--within=07", "--sectors", "5,6", "x",
                              "--sectors",     "65535"};
  CommandLine line(TEST_PROGRAM);
  std::vector<std::uint32_t> within;
  std::vector<std::uint16_t> sectors;
  line.numbers("--within", within, {0, 9});
  line.sector_lists("--sectors", sectors);
  CommandRun run = line.run(args, [](std::span<const std::string> operands) -> CommandRun {
    return {STATUS_DONE, operands[0], ""};
  });
  EXPECT_EQ(run.status, STATUS_DONE) << run.messages;
  EXPECT_EQ(run.output, "x");
  EXPECT_EQ(within, (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(sectors, (std::vector<std::uint16_t>{5, 6, 65535}));
}

TEST(CommandLineTest, HelpAndVersionOnTheOutputWhereverAnOptionMayStand) {
  const std::string version = "korvaxen-test (KORVAXEN) " KORVAXEN_VERSION "\n";
  const LineCase cases[] = {
      {{"--help"}, {0, std::string(USAGE), ""}},
      {{"a", "b", "--help", "c"}, {0, std::string(USAGE), ""}},
      {{"--help", "--frob"}, {0, std::string(USAGE), ""}},
      {{"--version"}, {0, version, ""}},
      {{"x", "--version", "y"}, {0, version, ""}},
      {{"--version", "--help"}, {0, std::string(USAGE), ""}},
      {{"--help", "--help", "--safe", "--safe"}, {0, std::string(USAGE), ""}},
  };
  expect_runs(cases);
}

TEST(CommandLineTest, MistakesInTheOptionsGoWithTheUsageToTheMessages) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frob"}, "unknown option \"--frob\"."},
      {{"a", "-x", "b"}, "unknown option \"-x\"."},
      {{"--he"}, "unknown option \"--he\"."},
      {{"--frob", "--", "--avoid"}, "unknown option \"--frob\"."},
      {{"a", "--avoid"}, "option --avoid needs a value."},
      {{"--avoid", "1", "--avoid"}, "option --avoid needs a value."},
      {{"--pair", "1"}, "option --pair needs 2 values."},
      {{"--pair=1"}, "option --pair needs 2 values."},
      {{"--pair", "1", "2", "--pair", "3"}, "option --pair needs 2 values."},
      // A value given with `=` is one of the option's values, and an
      // option is never another's value.
      {{"--pair=1", "2", "--avoid"}, "option --avoid needs a value."},
      {{"--avoid=3", "a", "--avoid"}, "option --avoid needs a value."},
      {{"--pair=1", "--avoid"}, "option --pair needs 2 values."},
      {{"--avoid=1", "--pair", "2", "--avoid"}, "option --pair needs 2 values."},
      {{"--avoid=3", "--pair", "1", "--safe"}, "option --pair needs 2 values."},
      {{"--safe=yes"}, "option --safe takes no value."},
      {{"--help=no"}, "option --help takes no value."},
      // Only an option declared to repeat may be given twice, and the
      // first option given twice, in the order declared, is named.
      {{"--safe", "a", "--safe"}, "option --safe is given more than once."},
      {{"--within", "1", "--within=2", "--safe", "--safe"},
       "option --safe is given more than once."},
      {{"--within", "1", "--within=2"}, "option --within is given more than once."},
      // A value that is not what the option takes is named with its
      // option, before the operands are looked at: the option that took
      // an operand for its value is the mistake, not the operands left.
      {{"--within", "a", "b", "c", "d"},
       "--within is given \"a\", which is not a whole number from 0 to 9."},
      {{"--within=10"}, "--within is given \"10\", which is not a whole number from 0 to 9."},
      {{"--within", "-1"}, "--within is given \"-1\", which is not a whole number from 0 to 9."},
      {{"--sectors", "5,x", "a"},
       "--sectors is given \"x\", which is not a whole number from 1 to 65535."},
      {{"--sectors", "1", "--sectors", "0"},
       "--sectors is given \"0\", which is not a whole number from 1 to 65535."},
      {{"a", "bad"}, "an operand is bad."},
  };
  for (const auto& [words, line] : cases) {
    CommandRun run = run_test_program(words);
    std::string printed = testing::PrintToString(words);
    EXPECT_EQ(run.status, STATUS_USAGE_ERROR) << printed;
    EXPECT_EQ(run.output, "") << printed;
    EXPECT_TRUE(same_bytes(mistake(line), run.messages)) << printed;
  }
}

TEST(CommandLineTest, TheBodysFailuresBecomeTheirMessages) {
  const char* const args[] = {"korvaxen-test", "x"};
  TempDir dir;
  const std::string missing = dir.path("missing.cap");
  struct FailureCase {
    std::function<void()> fail;
    CommandRun run;
  };
  write_file(dir.path("c.cap"), "Sector: 30\n\n");
  const FailureCase cases[] = {
      {[] { throw UsageError("<a> is wrong."); },
       {STATUS_USAGE_ERROR, "", mistake("<a> is wrong.")}},
      {[&] { load_store(std::vector{missing}); },
       {STATUS_FAILED, "", "\n\nError - Cannot open file \"" + missing + "\"!\n\n"}},
      {[&] { load_store(std::vector{dir.path("")}); },
       {STATUS_FAILED, "", "\n\nError - Cannot open file \"" + dir.path("") + "\"!\n\n"}},
      // The first capture that fails is the one named; "-" twice is
      // found before any is read.
      {[&] {
         load_store(std::vector{dir.path("c.cap"), missing, dir.path("")});
       },
       {STATUS_FAILED, "", "\n\nError - Cannot open file \"" + missing + "\"!\n\n"}},
      {[&] {
         load_store(std::vector<std::string>{"-", missing, "-"});
       },
       {STATUS_USAGE_ERROR, "",
        mistake("\"-\" is named more than once: the standard input can be read once only.")}},
      {[] { throw std::bad_alloc(); }, {STATUS_FAILED, "", "\nOut of memory\n"}},
  };
  for (const FailureCase& c : cases) {
    CommandLine line(TEST_PROGRAM);
    CommandRun run = line.run(args, [&](std::span<const std::string>) -> CommandRun {
      c.fail();
      return {};
    });
    EXPECT_EQ(run.status, c.run.status);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(same_bytes(c.run.messages, run.messages));
  }
}

TEST(CommandLineTest, AStoreIsLoadedSortedFromEveryCapture) {
  TempDir dir;
  write_file(dir.path("c.cap"), "Sector: 30\n\nSector: 7\n\nSector: 12\n\n");
  write_file(dir.path("d.cap"), "Sector: 9\n\nSector: 7\nWarps lead to: 9\n\n");
  SectorStore store = load_store(std::vector{dir.path("c.cap"), dir.path("d.cap")});
  std::vector<std::uint16_t> numbers;
  for (const SectorNode& sector : store.sectors()) numbers.push_back(sector.number);
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{7, 9, 12, 30}));
  // The later display of 7 is the one kept.
  ASSERT_NE(store.find_sector(7)->warps_head, nullptr);
  EXPECT_EQ(store.find_sector(7)->warps_head->target, store.find_sector(9));
}

}  // namespace
