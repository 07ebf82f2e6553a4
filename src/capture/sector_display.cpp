#include "sector_display.h"

#include <array>

#include "keywords.h"
#include "store/ship_slots.h"

namespace {

constexpr std::array<bool, 256> WARP_DELIMITER_TABLE = [] {
  std::array<bool, 256> table{};
  for (char c : WARP_DELIMITERS) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool is_warp_delimiter(char c) { return WARP_DELIMITER_TABLE[static_cast<unsigned char>(c)]; }

// The tokens that next_token with WARP_DELIMITERS gives, read in one pass:
// nearly every display has a warp list, so this is the reader's hottest loop.
void add_warps_from(SectorBatch& out, std::string_view list) {
  const char* at = list.data();
  const char* end = at + list.size();
  for (;;) {
    while (at != end && is_warp_delimiter(*at)) ++at;
    if (at == end) return;
    const char* token = at;
    while (at != end && !is_warp_delimiter(*at)) ++at;
    std::uint16_t number = read_number({token, static_cast<std::size_t>(at - token)});
    if (number != 0) out.warp(number);
  }
}

// Reads the ship lines behind "Other Ships:" into the slots from the first on,
// and takes the warps of the line that stops the list when it is a warp line.
void read_ship_list(SectorBatch& out, LineReader& capture, LineBuffer& line) {
  if (capture.eof() || !capture.read_line(line)) return;
  bool have_line = true;
  std::size_t stored = 0;
  // The stop test looks at the line as read: a ship line that begins with a
  // form feed and then "Warp" is still a ship line.
  while (!capture.eof() && have_line && stored < MAX_SHIPS &&
         !match_keyword(line.text(), SHIP_LIST_STOP)) {
    strip_line(line);
    out.ship(stored++, line.text());
    have_line = capture.read_line(line);
  }
  if (!have_line) return;
  std::string_view stopping = line.text();
  // The numbers stand where a "Warps lead to: " line has them, whatever the
  // line's first fifteen bytes say; the line is used uncleaned (its form
  // feeds stay; its line feed, which the reader leaves out, would end no
  // number and start none).
  if (match_keyword(stopping, SHIP_LIST_STOP) && stopping.size() > WARP_TEXT_OFFSET) {
    add_warps_from(out, stopping.substr(WARP_TEXT_OFFSET));
  }
}

}  // namespace

void parse_sector_display(std::uint16_t number, LineReader& capture, SectorBatch& out) {
  // The record is renewed first and filled in the order of the lines: the
  // same record as filling it at the end, since a text set twice keeps the
  // later one and the texts, the mark and the warps are apart.
  out.display(number);
  LineBuffer line;
  while (!capture.eof() && capture.read_line(line)) {
    strip_line(line);
    int keyword = find_keyword(line.text(), DISPLAY_KEYWORDS);
    if (keyword < 0) break;
    std::string_view rest = line.text().substr(DISPLAY_KEYWORDS[keyword].size());
    switch (keyword) {
      case DISPLAY_PORT:
        out.port(rest);
        break;
      case DISPLAY_PLANET:
        out.planet(rest);
        break;
      case DISPLAY_WARPS:
        add_warps_from(out, rest);
        break;
      case DISPLAY_FIGHTERS:
        out.fighters(rest);
        break;
      case DISPLAY_MINED:
        out.mined();
        break;
      case DISPLAY_OTHER_SHIPS:
        read_ship_list(out, capture, line);
        break;
    }
  }
}
