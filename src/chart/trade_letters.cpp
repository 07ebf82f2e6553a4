/*
 * Reads a port's three trade letters out of its text, and compares the letters of two ports to
 * tell what one can sell the other.
 */
#include "chart/trade_letters.h"

namespace {

bool is_trade_letter(char c) { return c == 'B' || c == 'S'; }

}  // namespace

std::optional<TradeLetters> trade_letters(std::string_view port) {
  // From the end: the last group is the one that counts.
  for (std::size_t close = port.rfind(')'); close != std::string_view::npos && close >= 4;
       close = port.rfind(')', close - 1)) {
    // `close` is at least 4 here, so the five characters fit: in "Sol (BBS)" it is 8 and the group
    // starts at 4.
    std::string_view group = port.substr(close - 4, 5);
    if (group[0] == '(' && is_trade_letter(group[1]) && is_trade_letter(group[2]) &&
        is_trade_letter(group[3])) {
      return TradeLetters{{group[1], group[2], group[3]}};
    }
  }
  return std::nullopt;
}

std::vector<Good> goods_sold(const TradeLetters& seller, const TradeLetters& buyer) {
  std::vector<Good> goods;
  for (Good good : {Good::fuel_ore, Good::organics, Good::equipment}) {
    if (seller.sells(good) && buyer.buys(good)) goods.push_back(good);
  }
  return goods;
}

bool trade_against(const TradeLetters& one, const TradeLetters& other) {
  // Each port must have something the other buys; one direction alone is not enough.
  return !goods_sold(one, other).empty() && !goods_sold(other, one).empty();
}
