// The trade letters that korvaxen-find's `port` question asks for: "xxB"
// is every port that buys equipment.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "chart/trade_letters.h"

// For each good, in the order of the letters, 'B' (the port must buy it),
// 'S' (must sell it) or 'x' (either).
struct TradePattern {
  std::array<char, 3> wanted;

  // True when `letters` has, for each good, the letter wanted or any
  // letter where 'x' is wanted.
  bool matches(const TradeLetters& letters) const;
};

// The pattern that `text` spells: exactly three characters, each B, S or x
// in either letter case ("xxB", "bsX"). Nothing for anything else.
std::optional<TradePattern> trade_pattern(std::string_view text);
