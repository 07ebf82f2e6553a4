#include "route_text.h"

#include <cassert>

#include "chart/sector_line.h"
#include "cli/avoid_options.h"

std::string route_usage() {
  return AvoidOptions::usage(
      "Usage: korvaxen-route ", " <capture> <from> <to>\n",
      "  Shows the shortest way over the known warps of <capture>, the saved\n"
      "  screen text of a VOXTAN game, from sector <from> to sector <to>: one\n"
      "  line per sector, with its mines, fighters and port where they are\n"
      "  known, then the number of warps. <to> may be a sector that a known\n"
      "  warp leads to but that was never displayed. Sector numbers are whole\n"
      "  numbers from 1 to 65535.\n"
      "\n",
      "  <from> and <to> themselves are never avoided. -- ends the options.\n");
}

std::string route_lines(const SectorStore& store, std::span<const std::uint16_t> route) {
  assert(!route.empty());
  std::string text;
  for (std::uint16_t number : route) text += sector_line(number, store.find_sector(number));
  std::size_t warps = route.size() - 1;
  text += std::to_string(warps);
  text += warps == 1 ? " warp from " : " warps from ";
  text += std::to_string(route.front()) + " to " + std::to_string(route.back()) + "\n";
  return text;
}
