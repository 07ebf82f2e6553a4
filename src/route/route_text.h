// What korvaxen-route prints of its own: the usage text and the route's
// lines. The sector lines and the messages of a route that cannot be found
// are the chart's (chart/sector_line.h, chart/route_finder.h), shared with
// the other companions.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "store/sector_store.h"

// The usage text, printed by --help and below the line that names a mistake.
std::string route_usage();

inline constexpr Companion ROUTE_PROGRAM = {"korvaxen-route", route_usage};

// One sector line per sector of `route` (from its first sector to its last;
// a sector without a record in `store` is "unexplored"), then the count of
// warps, e.g. "2 warps from 214 to 2". Each line ends with a line feed.
// REQUIRES: `route` holds at least one sector.
std::string route_lines(const SectorStore& store, std::span<const std::uint16_t> route);

// The route as players paste it into the game, one line: the sectors'
// numbers written plainly, joined by " > ", a sector without a record in
// `store` (never displayed) in parentheses: "214 > 88 > 1500 > (9999)\n".
// REQUIRES: as for route_lines.
std::string route_line(const SectorStore& store, std::span<const std::uint16_t> route);
