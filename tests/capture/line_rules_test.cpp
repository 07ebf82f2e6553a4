/*
 * Checks the line rules one at a time on small literal inputs: reading a number, splitting off
 * tokens, stripping a line and matching a keyword. Most tests walk a table of inputs and expected
 * results, and print the failing input through visible(). One test runs strip_line behind a
 * LineReader instead, because the two have to work together.
 */
#include "line_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "line_reader.h"
#include "support/store_helpers.h"

// Values wrap instead of saturating: 70000 - 65536 = 4464, and -70000 + 2 * 65536 = 61072. Leading
// spaces and tabs are skipped but a CR is not, and a sign counts only directly before a digit.
TEST(ReadNumberTest, ReadsTheLeadingNumberModulo65536) {
  struct Case {
    std::string_view text;
    std::uint16_t number;
  } cases[] = {
      {"1234", 1234},    {"  \t 12abc", 12}, {"70000", 4464},
      {"65535", 65535},  {"65536", 0},       {"-1", 65535},
      {"-70000", 61072}, {"+7", 7},          {"-0", 0},
      {"", 0},           {"abc", 0},         {"- 5", 0},
      {"--5", 0},        {" 007", 7},        {"\r5", 0},
      {"12 34", 12},     {"4294967297", 1},  {"99999999999999999999", 65535},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_number(c.text), c.number) << '"' << visible(c.text) << '"';
  }
}

TEST(NextTokenTest, SplitsAtAnyDelimiterAndNeverYieldsAnEmptyToken) {
  struct Case {
    std::string_view text;
    std::string_view delimiters;
    std::vector<std::string_view> tokens;
  } cases[] = {
      {"1, 2,,2\t0 x7   3", " ,\t", {"1", "2", "2", "0", "x7", "3"}},
      {"", " ,\t", {}},
      {" , \t", " ,\t", {}},
      {"abc", " ,\t", {"abc"}},
      {"!!12!! rest", " !", {"12", "rest"}},
      {"a-b*c", " ,\t-*", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    std::string_view cursor = c.text;
    std::vector<std::string_view> got;
    while (auto token = next_token(cursor, c.delimiters)) got.push_back(*token);
    EXPECT_EQ(got, c.tokens) << '"' << visible(c.text) << '"';
  }
}

TEST(NextTokenTest, CursorStandsBehindTheOneDelimiterThatEndedTheToken) {
  std::string_view cursor = "defended  by 5";
  // Of the two spaces only the first is consumed; the second stays at the front of the cursor.
  EXPECT_EQ(next_token(cursor, " "), "defended");
  EXPECT_EQ(cursor, " by 5");

  cursor = "Planet:";
  EXPECT_EQ(next_token(cursor, " "), "Planet:");
  EXPECT_EQ(cursor, "");
}

// A buffer filled by hand may hold line feeds and form feeds anywhere.
TEST(StripLineTest, RemovesFormFeedsAndLineFeedsOnly) {
  struct Case {
    std::string_view raw;
    std::string_view cleaned;
  } cases[] = {
      {"\fSector: 5\n", "Sector: 5"},
      {"a\fb\f\fc\r\n", "abc\r"},
      {" \tkeep\r", " \tkeep\r"},
      {"\n", ""},
      {"\f\f", ""},
      {"a\nb\n\fc", "abc"},
  };
  for (const Case& c : cases) {
    // A new buffer for each case keeps state from an earlier line out of this one.
    LineBuffer line;
    std::memcpy(line.bytes.data(), c.raw.data(), c.raw.size());
    line.length = c.raw.size();
    strip_line(line);
    EXPECT_EQ(line.text(), c.cleaned) << visible(c.raw);
  }
}

// strip_line trusts the reader to say whether a line may hold a form feed:
// lines read in place and lines copied must both come out clean.
TEST(StripLineTest, CleansEveryLineAReaderRead) {
  // The 600 x's come out as pieces of 511 and 89 bytes, and the form feed behind them falls in the
  // second piece.
  std::string capture = "\fSector: 5\r\nPort: a\fb\n" + std::string(600, 'x') + "\f\n\f\r\n";
  std::vector<std::string> cleaned;
  LineReader in(capture, 0, false);
  LineBuffer line;
  while (in.read_line(line)) {
    strip_line(line);
    // The text is copied because the next read_line reuses the same buffer.
    cleaned.emplace_back(line.text());
  }
  EXPECT_EQ(cleaned, (std::vector<std::string>{"Sector: 5", "Port: ab", std::string(511, 'x'),
                                               std::string(89, 'x'), ""}));
}

TEST(MatchKeywordTest, IsAnExactPrefixTest) {
  EXPECT_TRUE(match_keyword("Sector: 12", "Sector: "));
  EXPECT_TRUE(match_keyword("Sector: ", "Sector: "));
  // The keyword's trailing space is part of the match, so a text one byte shorter fails.
  EXPECT_FALSE(match_keyword("Sector:", "Sector: "));
  EXPECT_FALSE(match_keyword(" Sector: 12", "Sector: "));
  EXPECT_FALSE(match_keyword("sector: 12", "Sector: "));
}
