/*
 * Formats a found route as text, looking up each sector's record by number.
 */
#include "route_text.h"

#include <cassert>

#include "chart/sector_line.h"

std::string route_lines(const SectorStore& store, std::span<const std::uint16_t> route) {
  assert(!route.empty());
  std::string text;
  for (std::uint16_t number : route) text += sector_line(number, store.find_sector(number));
  // Three sectors give 2 warps, a lone one 0; an empty route would wrap around.
  std::size_t warps = route.size() - 1;
  text += std::to_string(warps);
  text += warps == 1 ? " warp from " : " warps from ";
  text += std::to_string(route.front()) + " to " + std::to_string(route.back()) + "\n";
  return text;
}
