#include "find_text.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <vector>

#include "chart/sector_line.h"
#include "cli/avoid_options.h"

namespace {

// Room enough for most lines: a port's name and class, fighters with their
// owner.
constexpr std::size_t USUAL_LINE = 160;

std::string plain(std::uint16_t number) { return std::to_string(number); }

void append_distance(std::string& text, std::uint32_t distance) {
  char digits[16];
  std::size_t width = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, distance).ptr - digits);
  if (width < 5) text.append(5 - width, ' ');
  text.append(digits, width);
  text += "  ";
}

// "fuel ore, organics to 13": what `seller` sells `buyer`, who is sector `to`.
void append_goods(std::string& text, const TradeLetters& seller, const TradeLetters& buyer,
                  std::uint16_t to) {
  std::vector<Good> goods = goods_sold(seller, buyer);
  assert(!goods.empty());
  for (std::size_t i = 0; i < goods.size(); ++i) {
    if (i > 0) text += ", ";
    text += GOOD_NAMES[static_cast<std::size_t>(goods[i])];
  }
  text += " to ";
  text += plain(to);
}

}  // namespace

void append_found_line(std::string& text, std::uint32_t distance, std::uint16_t number,
                       const SectorNode* known) {
  append_distance(text, distance);
  append_sector_line(text, number, known);
}

std::string found_lines(const SectorStore& store, const WarpReach& reach,
                        std::span<const std::uint16_t> numbers) {
  // The lines are written in the order of the store's list, which reads its
  // records ahead of their use, then copied in the order asked: taken by
  // number in the order of distance, each record would be a wait for
  // memory. Both texts get room for lines of a usual length at once, since
  // a text that grows by doubling touches fresh pages at every size.
  SectorSet wanted;
  for (std::uint16_t number : numbers) wanted.set(number);
  std::string ascending;
  ascending.reserve(numbers.size() * USUAL_LINE);
  // Where each line begins, in ascending order of number, and where the
  // last one ends.
  std::vector<std::uint16_t> written;
  std::vector<std::size_t> starts;
  for (const SectorNode& sector : store.sectors()) {
    if (!wanted[sector.number]) continue;
    written.push_back(sector.number);
    starts.push_back(ascending.size());
    append_found_line(ascending, reach.distance(sector.number), sector.number, &sector);
  }
  starts.push_back(ascending.size());
  std::string lines;
  lines.reserve(ascending.size());
  for (std::uint16_t number : numbers) {
    auto at = static_cast<std::size_t>(std::lower_bound(written.begin(), written.end(), number) -
                                       written.begin());
    lines.append(ascending, starts[at], starts[at + 1] - starts[at]);
  }
  return lines;
}

void append_pair_line(std::string& text, std::uint32_t distance, const TradePair& pair) {
  append_distance(text, distance);
  append_sector_number(text, pair.near);
  text += " <-> ";
  append_sector_number(text, pair.far);
  text += "  ";
  text += pair.near_letters.text();
  text += ' ';
  text += pair.far_letters.text();
  text += "  ";
  append_goods(text, pair.near_letters, pair.far_letters, pair.far);
  text += "; ";
  append_goods(text, pair.far_letters, pair.near_letters, pair.near);
  text += '\n';
}

std::string never_displayed_message(std::uint16_t from) {
  return "Sector " + plain(from) + " has never been displayed.\n";
}

std::string no_port_message(std::string_view letters, std::uint16_t from) {
  return "No known port trades as " + std::string(letters) + " within reach of sector " +
         plain(from) + ".\n";
}

std::string no_pair_message(std::uint16_t from) {
  return "No known trade pair is within reach of sector " + plain(from) + ".\n";
}

std::string no_unexplored_message(std::uint16_t from) {
  return "No unexplored sector is within reach of sector " + plain(from) + ".\n";
}

std::string find_usage() {
  return AvoidOptions::usage(
      "Usage: korvaxen-find ", " <capture> <question> <from>\n",
      "  Answers <question> from sector <from> over the known warps of\n"
      "  <capture>, the saved screen text of a VOXTAN game: every sector or\n"
      "  pair found, one line each, nearest first, each with the number of\n"
      "  warps to it. Sector numbers are whole numbers from 1 to 65535.\n"
      "\n"
      "  port <letters>   the ports whose trade letters match <letters>: for\n"
      "                   fuel ore, organics and equipment, B (buys), S (sells)\n"
      "                   or x (either), in any letter case; xxB is every port\n"
      "                   that buys equipment\n"
      "  pairs            the pairs of ports with warps both ways where each\n"
      "                   sells what the other buys\n"
      "  unexplored       the sectors never displayed that a known warp leads to\n"
      "\n",
      "  <from> and the sectors found are never avoided. -- ends the options.\n");
}
