#include "chart/sector_line.h"

#include <charconv>

namespace {

// The notes of a line are written straight behind its number's padding: a
// list of ten thousand sectors makes ten thousand lines, and each line's
// pieces are not worth strings of their own.
void add_note(std::string& line, std::size_t notes_start, std::string_view label,
              const Text& text) {
  if (text.is_null()) return;
  if (line.size() > notes_start) line += "; ";
  line += label;
  // A display line with nothing behind its label still says the thing is there.
  if (!text.view().empty()) {
    line += ": ";
    line += text.view();
  }
}

}  // namespace

void append_sector_number(std::string& text, std::uint16_t number) {
  char digits[8];
  std::size_t width =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  if (width < 3) text.append(3 - width, '0');
  text.append(digits, width);
}

void append_sector_line(std::string& text, std::uint16_t number, const SectorNode* known) {
  std::size_t start = text.size();
  append_sector_number(text, number);
  std::size_t numbered = text.size();
  // The notes start in one column whatever the number's width (3 to 5).
  text.append(7 - (numbered - start), ' ');
  std::size_t notes_start = text.size();
  if (known == nullptr) {
    text += "unexplored";
  } else {
    if (known->mined != 0) text += "mined";
    add_note(text, notes_start, "fighters", known->fighters);
    add_note(text, notes_start, "port", known->port);
  }
  if (text.size() == notes_start) text.resize(numbered);
  text += '\n';
}

std::string sector_line(std::uint16_t number, const SectorNode* known) {
  std::string line;
  append_sector_line(line, number, known);
  return line;
}
