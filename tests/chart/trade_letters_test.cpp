// The trade letters of port texts.
#include "chart/trade_letters.h"

#include <gtest/gtest.h>

namespace {

TEST(TradeLettersTest, TheLastGroupOfThreeBsAndSs) {
  const std::pair<const char*, const char*> ports[] = {
      {"Brimwell Exchange, Class 3 (SBB)", "SBB"},
      {"Alder Post, Class 2 (BSB)", "BSB"},
      {"(BBB)", "BBB"},
      {"(SSS)", "SSS"},
      // A later group of another kind does not hide it; a later one of
      // letters does.
      {"Last Lamp, Class 1 (BBS) (reported)", "BBS"},
      {"Old (SSB) New (BSS)", "BSS"},
      {"((SBB))", "SBB"},
      {"Inner (a (SBB) b)", "SBB"},
      // No group of exactly three upper-case Bs and Ss.
      {"Sol Spindle, Special (Stardock)", ""},
      {"Class 3 (sbb)", ""},
      {"Class 3 (SBBS)", ""},
      {"Class 3 (SB)", ""},
      {"Class 3 (S B)", ""},
      {"Class 3 (SBX)", ""},
      {"Class 3 SBB", ""},
      {"Class 3 (SBB", ""},
      {"Class 3 SBB)", ""},
      {"()", ""},
      {"", ""},
  };
  for (auto [port, letters] : ports) {
    std::optional<TradeLetters> found = trade_letters(port);
    EXPECT_EQ(found ? std::string(found->text()) : "", letters) << port;
  }
}

TEST(TradeLettersTest, TheLettersAreFuelOreOrganicsEquipment) {
  TradeLetters letters = *trade_letters("Class 3 (SBB)");
  EXPECT_TRUE(letters.sells(Good::fuel_ore));
  EXPECT_FALSE(letters.buys(Good::fuel_ore));
  EXPECT_TRUE(letters.buys(Good::organics));
  EXPECT_TRUE(letters.buys(Good::equipment));
  EXPECT_FALSE(letters.sells(Good::equipment));
  EXPECT_EQ(GOOD_NAMES[static_cast<std::size_t>(Good::organics)], "organics");
}

}  // namespace
