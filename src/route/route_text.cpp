/*
 * Builds the program's texts as strings and leaves the printing to the caller. Both route writers
 * take bare sector numbers and look each one up in the store, so a route may include a sector that
 * has no record.
 */
#include "route_text.h"

#include <cassert>

#include "chart/sector_line.h"
#include "cli/avoid_options.h"

std::string route_usage() {
  return AvoidOptions::usage(
      "Usage: korvaxen-route [--line] ", " <capture>... <from> <to>\n",
      "  Shows the shortest way over the known warps of the captures, the saved\n"
      "  screen text of a VOXTAN game, read in the order given as one game,\n"
      "  from sector <from> to sector <to>: one line per sector, with its mines,\n"
      "  fighters and port where they are known, then the number of warps. <to>\n"
      "  may be a sector that a known warp leads to but that was never\n"
      "  displayed. Sector numbers are whole numbers from 1 to 65535.\n"
      "\n"
      "  --line           the route alone, on one line, as the game takes it:\n"
      "                   214 > 88 > (9999), a sector never displayed in\n"
      "                   parentheses\n",
      "  - reads a capture from the standard input. <from> and <to> themselves\n"
      "  are never avoided. -- ends the options.\n");
}

std::string route_lines(const SectorStore& store, std::span<const std::uint16_t> route) {
  // With NDEBUG this check is gone, and an empty route would wrap the subtraction below and make
  // front() and back() undefined.
  assert(!route.empty());
  std::string text;
  for (std::uint16_t number : route) text += sector_line(number, store.find_sector(number));
  // One fewer than the sectors: three sectors make 2 warps, and a lone sector 5 ends as "0 warps
  // from 5 to 5".
  std::size_t warps = route.size() - 1;
  text += std::to_string(warps);
  text += warps == 1 ? " warp from " : " warps from ";
  text += std::to_string(route.front()) + " to " + std::to_string(route.back()) + "\n";
  return text;
}

std::string route_line(const SectorStore& store, std::span<const std::uint16_t> route) {
  assert(!route.empty());
  std::string text;
  for (std::uint16_t number : route) {
    // Each pass adds at least one digit, so the text is empty only before the first sector.
    if (!text.empty()) text += " > ";
    bool known = store.find_sector(number) != nullptr;
    if (!known) text += '(';
    text += std::to_string(number);
    if (!known) text += ')';
  }
  text += '\n';
  return text;
}
