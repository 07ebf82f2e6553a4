// The operands and option values that name sectors, and the operand count.
#include "cli/operands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ascii.h"
#include "cli/command_run.h"

namespace {

// The sentence of the UsageError that `check` raises, or "" when none.
template <typename Check>
std::string mistake_of(Check check) {
  // Only a UsageError is turned into its sentence; an exception of another type leaves the helper
  // and fails the calling test.
  try {
    check();
  } catch (const UsageError& mistake) {
    return mistake.what();
  }
  return "";
}

TEST(OperandsTest, SectorNumbersAreWholeNumbersFrom1To65535) {
  // 65536 is one past what 16 bits hold, and the twenty nines are past 64 bits, so a parser that
  // wrapped on overflow would be caught here.
  for (const char* bad : {"", "0", "000", "65536", "99999999999999999999", "-1", "+5", " 5", "5 ",
                          "1.0", "1e3", "0x10", "abc", "12a", "5,6"}) {
    EXPECT_EQ(parse_sector_number(bad), std::nullopt) << '"' << bad << '"';
  }
  // Leading zeros change neither the value nor the limit: "0000065535" has ten digits and is still
  // 65535.
  const std::pair<const char*, int> good[] = {
      {"1", 1}, {"007", 7}, {"214", 214}, {"65535", 65535}, {"0000065535", 65535}};
  for (auto [text, number] : good) EXPECT_EQ(parse_sector_number(text), number) << text;

  EXPECT_EQ(sector_operand("<from>", "007"), 7);
  EXPECT_EQ(mistake_of([] { sector_operand("<to>", "x"); }),
            "<to> is \"x\", which is not a whole number from 1 to 65535.");
}

TEST(OperandsTest, ListsAreNumbersJoinedByCommas) {
  const std::vector<std::string> values = {"5", "6,7", "007,65535"};
  // The order given is kept and so are duplicates: "6,7" and "007,65535" each add a 7.
  EXPECT_EQ(sector_lists("--avoid", values), (std::vector<std::uint16_t>{5, 6, 7, 7, 65535}));
  EXPECT_TRUE(sector_lists("--avoid", {}).empty());
  // Each case pairs the values with the one piece the message quotes: "4,65536" is faulted for
  // "65536" alone, a stray comma for an empty piece, and " 6" keeps its space.
  const std::pair<std::vector<std::string>, std::string> bad[] = {
      {{"5", "x"}, "x"}, {{"5,,6"}, ""},   {{"5,"}, ""}, {{",5"}, ""},
      {{""}, ""},        {{"5, 6"}, " 6"}, {{"0"}, "0"}, {{"4,65536"}, "65536"},
  };
  for (const auto& [given, piece] : bad) {
    const std::vector<std::string>& values_given = given;  // a binding cannot be captured
    EXPECT_EQ(mistake_of([&] { sector_lists("--avoid", values_given); }),
              "--avoid is given \"" + piece + "\", which is not a whole number from 1 to 65535.")
        << testing::PrintToString(given);
  }
}

TEST(OperandsTest, TheCountNamesWhatIsNeeded) {
  const std::vector<std::string> two = {"a", "b"};
  EXPECT_EQ(mistake_of([&] { require_operands(two, 2, "a capture and a map"); }), "");
  // More captures may come before the rest.
  EXPECT_EQ(mistake_of([&] { require_operands(two, 1, "a capture"); }), "");
  // The last argument goes into the sentence word for word.
  EXPECT_EQ(mistake_of([&] { require_operands(two, 3, "a capture and two sector numbers"); }),
            "at least 3 arguments are needed, a capture and two sector numbers; 2 given.");
  EXPECT_EQ(mistake_of([&] { require_operands({}, 2, "a capture and a map"); }),
            "at least 2 arguments are needed, a capture and a map; 0 given.");
}

TEST(OperandsTest, LowerCaseInAsciiOnly) {
  EXPECT_EQ(ascii_lower("Map.SVG"), "map.svg");
  // The bytes @ [ ` { stand just outside A-Z and a-z, so a range one too wide would change them.
  EXPECT_EQ(ascii_lower("\xC9T\xC9@[`{"), "\xC9t\xC9@[`{");
}

}  // namespace
