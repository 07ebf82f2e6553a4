#include "capture/capture_reader.h"

#include <algorithm>

#include "capture/keywords.h"
#include "store/sector_store.h"

namespace {

SectorNode* find_or_create_sector(std::uint16_t number) {
  SectorNode* node = find_sector(number);
  return node != nullptr ? node : new_sector(number);
}

void read_mine_line(std::string_view rest) {
  auto word = next_token(rest, MINE_NUMBER_DELIMITERS);
  std::uint16_t number = word ? read_number(*word) : 0;
  if (number != 0) find_or_create_sector(number)->mined = FLAG_ON;
}

// A sector line: "Sector:", the number, then a tag word that says what the
// rest of the line is. A line without a known tag only makes the sector known.
void read_sector_line(std::string_view rest) {
  auto word = next_token(rest, SECTOR_NUMBER_DELIMITERS);
  std::uint16_t number = word ? read_number(*word) : 0;
  if (number == 0) return;
  SectorNode* node = find_or_create_sector(number);
  auto tag_word = next_token(rest, TAG_DELIMITERS);
  if (!tag_word) return;
  // The cursor stands behind the one character that ended the tag word, or at
  // the end of the line when the tag word ran to it: the kept text is never
  // taken from beyond the line.
  std::string_view kept = rest;
  switch (find_keyword(*tag_word, REPORT_SECTOR_KEYWORDS)) {
    case TAG_DEFENDED:
      node->fighters.assign(kept.substr(std::min(DEFENDED_SKIP, kept.size())));
      break;
    case TAG_PLANET:
      if (node->planet.is_null()) node->planet.assign(kept);
      break;
    case TAG_PORT:
      if (node->port.is_null()) node->port.assign(kept);
      break;
    default:
      break;
  }
}

}  // namespace

void parse_scout_report(CaptureStream& capture) {
  LineBuffer line;
  while (!capture.eof() && capture.read_line(line)) {
    strip_line(line);
    std::string_view text = line.text();
    int keyword = find_keyword(text, REPORT_KEYWORDS);
    switch (keyword) {
      case REPORT_SCOUT_MINE:
      case REPORT_GROUP_MINE:
        read_mine_line(text.substr(REPORT_KEYWORDS[keyword].size()));
        break;
      case REPORT_SECTOR:
        read_sector_line(text.substr(REPORT_KEYWORDS[keyword].size()));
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
