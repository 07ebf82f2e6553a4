#include "chart/sector_line.h"

#include <cstdio>

namespace {

void add_note(std::string& notes, std::string_view label, const Text& text) {
  if (text.is_null()) return;
  if (!notes.empty()) notes += "; ";
  notes += label;
  // A display line with nothing behind its label still says the thing is there.
  if (!text.view().empty()) {
    notes += ": ";
    notes += text.view();
  }
}

}  // namespace

std::string sector_line(std::uint16_t number, const SectorNode* known) {
  char digits[8];
  int width = std::snprintf(digits, sizeof digits, "%03u", unsigned{number});
  std::string line(digits, static_cast<std::size_t>(width));

  std::string notes;
  if (known == nullptr) {
    notes = "unexplored";
  } else {
    if (known->mined != 0) notes = "mined";
    add_note(notes, "fighters", known->fighters);
    add_note(notes, "port", known->port);
  }
  if (!notes.empty()) {
    // The notes start in one column whatever the number's width (3 to 5).
    line.append(7 - line.size(), ' ');
    line += notes;
  }
  line += '\n';
  return line;
}
