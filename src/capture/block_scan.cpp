/*
 * Sorts each top-level line by its keyword and hands the reader itself to the block's parser, so
 * the next step starts after the block.
 */
#include "block_scan.h"

#include "keywords.h"
#include "scout_report.h"
#include "sector_display.h"

Step scan_step(LineReader& in, SectorBatch& out) {
  LineBuffer line;
  if (!in.read_line(line)) return Step::NOTHING;
  strip_line(line);
  switch (find_keyword(line.text(), TOP_KEYWORDS)) {
    case TOP_SECTOR: {
      std::uint16_t number = read_number(line.text().substr(TOP_KEYWORDS[TOP_SECTOR].size()));
      // A display of sector 0 is no display: its lines are skipped as any.
      if (number == 0) return Step::LINE;
      parse_sector_display(number, in, out);
      return Step::DISPLAY;
    }
    case TOP_SCOUT_REPORT:
    case TOP_BATTLE_GROUP_REPORT:
      parse_scout_report(in, out);
      return Step::REPORT;
    default:
      return Step::LINE;
  }
}

// A step that reads nothing does not end the loop; only the end-of-file indicator does.
void scan_lines(LineReader& in, SectorBatch& out) {
  while (!in.eof()) scan_step(in, out);
}
