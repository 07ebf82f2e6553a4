/*
 * Turns the results of a search into the text that find_command returns as output or as its
 * message. The line writers append to a string that the caller owns, so one answer is built up in
 * a single buffer, and they share one distance column so that the sector numbers line up.
 * found_lines builds a whole answer at once from the store's records, while pairs, bubbles and
 * unreached sectors are added line by line. The message functions cover the answers that come out
 * empty, and find_usage holds the help text.
 */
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

// Without leading zeros, for use in sentences: sector 13 is "13" here, where append_sector_number
// writes "013" in the columns.
std::string plain(std::uint16_t number) { return std::to_string(number); }

// "No " + `what` + " is within reach of sector " + `from`: nothing found.
std::string none_within_reach(std::string_view what, std::uint16_t from) {
  std::string line = "No ";
  line += what;
  line += " is within reach of sector " + plain(from) + ".\n";
  return line;
}

// The distance column: right-aligned in five columns, then two blanks.
void append_column(std::string& text, std::string_view distance) {
  // The test keeps the unsigned subtraction from wrapping round for a text longer than five
  // characters, which is written whole and pushes the rest of its line to the right. "12" gets
  // three blanks before it.
  if (distance.size() < 5) text.append(5 - distance.size(), ' ');
  text += distance;
  text += "  ";
}

void append_distance(std::string& text, std::uint32_t distance) {
  // The largest 32-bit number has ten digits, so to_chars cannot run out of room and its error
  // code needs no look.
  char digits[16];
  std::size_t width = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, distance).ptr - digits);
  append_column(text, std::string_view(digits, width));
}

// "fuel ore, organics to 13": what `seller` sells `buyer`, who is sector `to`.
void append_goods(std::string& text, const TradeLetters& seller, const TradeLetters& buyer,
                  std::uint16_t to) {
  std::vector<Good> goods = goods_sold(seller, buyer);
  // With no goods the text would be just " to 13"; append_pair_line's requirement that both sides
  // sell something rules that out.
  assert(!goods.empty());
  for (std::size_t i = 0; i < goods.size(); ++i) {
    if (i > 0) text += ", ";
    // The names are looked up by the enumerator's value, so GOOD_NAMES has to stay in the order of
    // Good.
    text += GOOD_NAMES[static_cast<std::size_t>(goods[i])];
  }
  text += " to ";
  text += plain(to);
}

}  // namespace

void append_found_line(std::string& text, std::uint32_t distance, std::uint16_t number,
                       const SectorNode* known) {
  append_distance(text, distance);
  // No line feed is added here because append_sector_line ends the line itself. `known` is null
  // for an unexplored sector, which has no record.
  append_sector_line(text, number, known);
}

void append_unreached_line(std::string& text, std::uint16_t number, const SectorNode* known) {
  // Going through the same column puts the dash under the last digit of the distances: four
  // blanks, "-", two blanks.
  append_column(text, "-");
  append_sector_line(text, number, known);
}

void append_bubble_line(std::string& text, std::uint32_t distance, const Bubble& bubble) {
  assert(!bubble.sectors.empty());
  append_distance(text, distance);
  append_sector_number(text, bubble.gate);
  text += "  ";
  text += std::to_string(bubble.sectors.size());
  text += " sectors:";
  for (std::uint16_t number : bubble.sectors) {
    text += ' ';
    append_sector_number(text, number);
  }
  text += '\n';
}

std::string found_lines(const SectorStore& store, const WarpReach& reach,
                        std::span<const std::uint16_t> numbers) {
  // The lines are written in the order of the store's list, which reads its
  // records ahead of their use, then copied in the order asked: taken by
  // number in the order of distance, each record would be a wait for
  // memory. Both texts get room for lines of a usual length at once, since
  // a text that grows by doubling touches fresh pages at every size.
  SectorSet wanted;
  // A set makes the test in the walk over the store a single lookup, however many numbers are
  // asked for.
  for (std::uint16_t number : numbers) wanted.set(number);
  std::string ascending;
  ascending.reserve(numbers.size() * USUAL_LINE);
  // Where each line begins, in ascending order of number, and where the
  // last one ends.
  std::vector<std::uint16_t> written;
  std::vector<std::size_t> starts;
  for (const SectorNode& sector : store.sectors()) {
    if (!wanted[sector.number]) continue;
    // `written` and `starts` grow together, so one index serves both, and the start is noted
    // before the line is appended.
    written.push_back(sector.number);
    starts.push_back(ascending.size());
    append_found_line(ascending, reach.distance(sector.number), sector.number, &sector);
  }
  // This extra entry gives the last line an end too. For numbers {214, 13} with lines of 40 and 50
  // bytes for 13 and 214, `written` is {13, 214} and `starts` is {0, 40, 90}.
  starts.push_back(ascending.size());
  std::string lines;
  lines.reserve(ascending.size());
  for (std::uint16_t number : numbers) {
    // The binary search relies on the store's list being in ascending order, and on each number
    // having a record: otherwise the place found would belong to another sector. In the example
    // above 214 is at 1, so 50 bytes are copied from offset 40.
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
  // Seller first, then buyer and the buyer's sector; the second call swaps all three to tell the
  // way back.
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
  return none_within_reach("known trade pair", from);
}

std::string no_unexplored_message(std::uint16_t from) {
  return none_within_reach("unexplored sector", from);
}

std::string no_dead_end_message(std::uint16_t from) { return none_within_reach("dead end", from); }

// `most` is the limit in force, given or default, so the user sees which size was searched for.
std::string no_bubble_message(std::uint32_t most, std::uint16_t from) {
  return none_within_reach("bubble of at most " + std::to_string(most) + " sectors", from);
}

// Does not speak of reach, because back_door_lines also lists sectors without a route when
// --within is not given.
std::string no_back_door_message(std::uint16_t sector) {
  return "No known one-way warp leads into sector " + plain(sector) + ".\n";
}

// The ranges and the default of 25 repeat those in find_command.cpp, and the question words repeat
// its QUESTIONS table; a change there has to be made here by hand.
std::string find_usage() {
  return AvoidOptions::usage(
      "Usage: korvaxen-find [--within K] [--max K] ",
      "\n                     <capture>... <question> <from>\n",
      "  Answers <question> from sector <from> over the known warps of the\n"
      "  captures, the saved screen text of a VOXTAN game, read in the order\n"
      "  given as one game: every sector, pair or bubble found, one line each,\n"
      "  nearest first, each with the number of warps to it. Sector numbers are\n"
      "  whole numbers from 1 to 65535.\n"
      "\n"
      "  port <letters>   the ports whose trade letters match <letters>: for\n"
      "                   fuel ore, organics and equipment, B (buys), S (sells)\n"
      "                   or x (either), in any letter case; xxB is every port\n"
      "                   that buys equipment\n"
      "  pairs            the pairs of ports with warps both ways where each\n"
      "                   sells what the other buys\n"
      "  unexplored       the sectors never displayed that a known warp leads to\n"
      "  deadends         the sectors with known warps that warps join to one\n"
      "                   other sector only, whichever way they lead\n"
      "  bubbles          the groups of 2 to K sectors with known warps that one\n"
      "                   sector alone, their gate, joins to the rest\n"
      "  backdoors        the sectors with a known warp into <from> to which no\n"
      "                   warp of <from> leads back; - for no route to one\n"
      "\n"
      "  --within K       only what is at most K warps away, K from 0 to 65535\n"
      "  --max K          bubbles of at most K sectors, K from 2 to 65535\n"
      "                   (default 25)\n",
      "  - reads a capture from the standard input; a capture named like a\n"
      "  question is written with its folder (./pairs). <from> and the sectors\n"
      "  found are never avoided. -- ends the options.\n");
}
