// The letters that the port question asks for, and which trade letters
// they match.
#include "trade_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TradePatternTest, ThreeOfBSAndXInEitherCase) {
  // B and S are expected in upper case and x in lower, however typed: "bsx" gives "BSx".
  const std::pair<const char*, const char*> spelled[] = {
      {"xxB", "xxB"}, {"SBB", "SBB"}, {"bsx", "BSx"}, {"XXX", "xxx"}, {"sSb", "SSB"},
  };
  for (auto [text, wanted] : spelled) {
    std::optional<TradePattern> pattern = trade_pattern(text);
    // Ends the test on an empty optional, before the next line dereferences it.
    ASSERT_TRUE(pattern) << text;
    EXPECT_EQ(std::string(pattern->wanted.data(), 3), wanted) << text;
  }
  // Three characters are not enough: "SB " fails on its space, which is not trimmed away.
  for (const char* bad : {"", "xx", "xxBB", "xyB", "x B", "xx-", "(SB", "SB "}) {
    EXPECT_EQ(trade_pattern(bad), std::nullopt) << '"' << bad << '"';
  }
}

TEST(TradePatternTest, EachLetterMatchesItselfAndXMatchesEither) {
  struct Match {
    const char* pattern;
    const char* letters;
    bool matches;
  };
  // Position matters: xSx fixes only the middle letter, so BSB matches and SBS does not. Patterns
  // here must parse, as the loop dereferences the result directly.
  const Match cases[] = {
      {"xxx", "BBB", true}, {"xxx", "SSS", true},  {"xxB", "SBB", true},  {"xxB", "BBS", false},
      {"Bxx", "BSS", true}, {"Bxx", "SBB", false}, {"xSx", "BSB", true},  {"xSx", "SBS", false},
      {"SBB", "SBB", true}, {"SBB", "SBS", false}, {"BSB", "SBS", false}, {"bbs", "BBS", true},
  };
  for (const Match& c : cases) {
    TradeLetters letters{{c.letters[0], c.letters[1], c.letters[2]}};
    EXPECT_EQ(trade_pattern(c.pattern)->matches(letters), c.matches)
        << c.pattern << " against " << c.letters;
  }
}

}  // namespace
