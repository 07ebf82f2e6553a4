#include "scout_report.h"

#include <algorithm>

#include "keywords.h"

namespace {

void read_mine_line(std::string_view rest, SectorBatch& out) {
  auto word = next_token(rest, MINE_NUMBER_DELIMITERS);
  std::uint16_t number = word ? read_number(*word) : 0;
  if (number != 0) out.report_mine(number);
}

// A sector line: "Sector:", the number, then a tag word that says what the
// rest of the line is. A line without a known tag only makes the sector known.
void read_sector_line(std::string_view rest, SectorBatch& out) {
  auto word = next_token(rest, SECTOR_NUMBER_DELIMITERS);
  std::uint16_t number = word ? read_number(*word) : 0;
  if (number == 0) return;
  auto tag_word = next_token(rest, TAG_DELIMITERS);
  // The cursor stands behind the one character that ended the tag word, or at
  // the end of the line when the tag word ran to it: the kept text is never
  // taken from beyond the line.
  std::string_view kept = rest;
  switch (tag_word ? find_keyword(*tag_word, REPORT_SECTOR_KEYWORDS) : -1) {
    case TAG_DEFENDED:
      out.report_fighters(number, kept.substr(std::min(DEFENDED_SKIP, kept.size())));
      break;
    case TAG_PLANET:
      out.report_planet(number, kept);
      break;
    case TAG_PORT:
      out.report_port(number, kept);
      break;
    default:
      out.report_sector(number);
      break;
  }
}

}  // namespace

void parse_scout_report(LineReader& capture, SectorBatch& out) {
  LineBuffer line;
  while (!capture.eof() && capture.read_line(line)) {
    strip_line(line);
    std::string_view text = line.text();
    int keyword = find_keyword(text, REPORT_KEYWORDS);
    switch (keyword) {
      case REPORT_SCOUT_MINE:
      case REPORT_GROUP_MINE:
        read_mine_line(text.substr(REPORT_KEYWORDS[keyword].size()), out);
        break;
      case REPORT_SECTOR:
        read_sector_line(text.substr(REPORT_KEYWORDS[keyword].size()), out);
        break;
      case REPORT_MINE_DUD:
      case REPORT_RETURN_COURSE:
      case REPORT_SCOUT_ATTACKED:
      case REPORT_GROUP_ATTACKED:
        break;
      default:  // an ending keyword, or a line that is no report line
        return;
    }
  }
}
