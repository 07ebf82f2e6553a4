// What a port trades, as its text in the capture shows it: "Class 3 (SBB)"
// sells fuel ore and buys organics and equipment.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// The three goods, in the order of the letters.
enum class Good : std::size_t { fuel_ore, organics, equipment };
inline constexpr std::array<std::string_view, 3> GOOD_NAMES = {"fuel ore", "organics", "equipment"};

// A port's trade letters: 'B' (buys) or 'S' (sells) for each good.
struct TradeLetters {
  std::array<char, 3> letters;

  bool buys(Good good) const { return letters[static_cast<std::size_t>(good)] == 'B'; }
  bool sells(Good good) const { return letters[static_cast<std::size_t>(good)] == 'S'; }
  std::string_view text() const { return {letters.data(), letters.size()}; }
};

// The trade letters of the port text `port`: of the groups in parentheses
// that hold exactly three characters, each an upper-case B or S ("(SBB)"),
// the last; a later group of any other kind ("(reported)") does not hide it.
// Nothing when there is none ("Special (Stardock)", "(sbb)", "(SBBS)").
std::optional<TradeLetters> trade_letters(std::string_view port);

// The goods that a port with the letters `seller` sells and one with the
// letters `buyer` buys, in the order of the letters: what the first can
// bring the second. Raises std::bad_alloc.
std::vector<Good> goods_sold(const TradeLetters& seller, const TradeLetters& buyer);

// True when two ports trade against each other: each sells a good that the
// other buys, so that a ship goes laden both ways.
bool trade_against(const TradeLetters& one, const TradeLetters& other);
