/*
 * Parsing folds letter case once, to 'B', 'S' and 'x', so that matching can compare characters
 * exactly.
 */
#include "trade_pattern.h"

#include <cstddef>

bool TradePattern::matches(const TradeLetters& letters) const {
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // "xxB" accepts SBB but fails BBS at the third letter.
    if (wanted[i] != 'x' && wanted[i] != letters.letters[i]) return false;
  }
  return true;
}

std::optional<TradePattern> trade_pattern(std::string_view text) {
  // The loop below writes one element of `wanted` per character, and it holds only three.
  if (text.size() != 3) return std::nullopt;
  TradePattern pattern{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (text[i]) {
      case 'B':
      case 'b':
        pattern.wanted[i] = 'B';
        break;
      case 'S':
      case 's':
        pattern.wanted[i] = 'S';
        break;
      case 'X':
      case 'x':
        pattern.wanted[i] = 'x';
        break;
      default:
        return std::nullopt;
    }
  }
  return pattern;
}
