#include "route_text.h"

#include <cassert>
#include <cstdio>

namespace {

std::string plain(std::uint16_t number) { return std::to_string(number); }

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

std::string wrong_count_mistake(std::size_t given) {
  return "korvaxen-route: 3 arguments are needed, a capture and two sector numbers; " +
         std::to_string(given) + " given.\n";
}

std::string bad_number_mistake(std::string_view which, std::string_view text) {
  std::string line = "korvaxen-route: ";
  line += which;
  line += " is \"";
  line += text;
  line += "\", which is not a whole number from 1 to 65535.\n";
  return line;
}

std::string usage_with_mistake(std::string_view mistake) {
  std::string text(mistake);
  text += "\n";
  text += ROUTE_USAGE;
  return text;
}

std::string sector_line(const SectorNode& sector) {
  char number[8];
  int width = std::snprintf(number, sizeof number, "%03u", unsigned{sector.number});
  std::string line(number, static_cast<std::size_t>(width));

  std::string notes;
  if (sector.mined != 0) notes = "mined";
  add_note(notes, "fighters", sector.fighters);
  add_note(notes, "port", sector.port);
  if (!notes.empty()) {
    // The notes start in one column whatever the number's width (3 to 5).
    line.append(7 - line.size(), ' ');
    line += notes;
  }
  line += '\n';
  return line;
}

std::string route_lines(std::span<const SectorNode* const> route) {
  assert(!route.empty());
  std::string text;
  for (const SectorNode* sector : route) text += sector_line(*sector);
  std::size_t warps = route.size() - 1;
  text += std::to_string(warps);
  text += warps == 1 ? " warp from " : " warps from ";
  text += plain(route.front()->number) + " to " + plain(route.back()->number) + "\n";
  return text;
}

std::string no_route_message(RouteProblem problem, std::uint16_t from, std::uint16_t to) {
  std::string line = "No known route from " + plain(from) + " to " + plain(to) + ": ";
  switch (problem) {
    case RouteProblem::from_unknown:
      line += "sector " + plain(from) + " has never been displayed.";
      break;
    case RouteProblem::to_unknown:
      line += "sector " + plain(to) + " has never been displayed.";
      break;
    case RouteProblem::both_unknown:
      line += from == to
                  ? "sector " + plain(from) + " has never been displayed."
                  : "sectors " + plain(from) + " and " + plain(to) + " have never been displayed.";
      break;
    case RouteProblem::no_way:
      line += "no chain of known warps leads from " + plain(from) + " to " + plain(to) + ".";
      break;
    case RouteProblem::none:
      assert(false && "a found route has no message");
      break;
  }
  line += '\n';
  return line;
}
