// Everything korvaxen-route prints, in one place: the route's lines, the
// messages of a route that cannot be found, the usage text and its mistakes.
// Each function returns whole lines, each ended by a line feed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "route_finder.h"
#include "store/sector_store.h"

// The usage text, printed below the line that names the mistake.
inline constexpr std::string_view ROUTE_USAGE =
    "Usage: korvaxen-route <capture> <from> <to>\n"
    "\n"
    "  Shows the shortest way over the known warps of <capture>, the saved\n"
    "  screen text of a VOXTAN game, from sector <from> to sector <to>: one\n"
    "  line per sector, with its mines, fighters and port where they are\n"
    "  known, then the number of warps. <from> and <to> are whole numbers\n"
    "  from 1 to 65535.\n";

// The line that names a wrong count of arguments; `given` does not count
// the program's name.
std::string wrong_count_mistake(std::size_t given);

// The line that names an argument that is not a sector number: `which` is
// "<from>" or "<to>", `text` the argument as given.
std::string bad_number_mistake(std::string_view which, std::string_view text);

// A mistake's line, an empty line and the usage text.
std::string usage_with_mistake(std::string_view mistake);

// One line per sector of `route` (from its first sector to its last), then
// the count of warps, e.g. "2 warps from 214 to 2".
// REQUIRES: `route` holds at least one sector.
std::string route_lines(std::span<const SectorNode* const> route);

// The line of one sector: its number as the warp tree writes it ("%03u"),
// then, where known, whether it is mined, its fighters and its port.
std::string sector_line(const SectorNode& sector);

// The one line that says why there is no route from `from` to `to`.
// REQUIRES: `problem` is not RouteProblem::none.
std::string no_route_message(RouteProblem problem, std::uint16_t from, std::uint16_t to);
