// The trade letters of port texts.
#include "chart/trade_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// What one port brings another, and whether two trade against each other:
// each must sell the other something.
TEST(TradeLettersTest, WhatGoesEachWayBetweenTwoPorts) {
  struct Pair {
    const char* seller;
    const char* buyer;
    std::vector<Good> sold;  // what the seller brings the buyer
    bool against;            // goods go both ways
  };
  using enum Good;
  const Pair pairs[] = {
      {"BSB", "SBB", {organics}, true},
      {"SBB", "BSB", {fuel_ore}, true},
      {"SSB", "BBS", {fuel_ore, organics}, true},
      {"SBS", "BSB", {fuel_ore, equipment}, true},
      {"SSS", "BBB", {fuel_ore, organics, equipment}, false},
      {"BBB", "SSS", {}, false},
      {"SSB", "SSS", {}, false},
      {"SBB", "SBB", {}, false},
      {"BBS", "BBS", {}, false},
      {"SBB", "BBB", {fuel_ore}, false},
      {"BSS", "SSB", {equipment}, true},
  };
  for (const Pair& pair : pairs) {
    TradeLetters seller = *trade_letters(std::string("(") + pair.seller + ")");
    TradeLetters buyer = *trade_letters(std::string("(") + pair.buyer + ")");
    EXPECT_EQ(goods_sold(seller, buyer), pair.sold) << pair.seller << " to " << pair.buyer;
    EXPECT_EQ(trade_against(seller, buyer), pair.against) << pair.seller << ", " << pair.buyer;
    EXPECT_EQ(trade_against(buyer, seller), pair.against) << pair.buyer << ", " << pair.seller;
  }
}

}  // namespace
