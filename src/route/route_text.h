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

inline constexpr std::string_view ROUTE_USAGE =
    "Usage: korvaxen-route [--safe] [--avoid N[,N...]]... <capture> <from> <to>\n"
    "\n"
    "  Shows the shortest way over the known warps of <capture>, the saved\n"
    "  screen text of a VOXTAN game, from sector <from> to sector <to>: one\n"
    "  line per sector, with its mines, fighters and port where they are\n"
    "  known, then the number of warps. <to> may be a sector that a known\n"
    "  warp leads to but that was never displayed. Sector numbers are whole\n"
    "  numbers from 1 to 65535.\n"
    "\n"
    "  --safe           pass no mined sector and no sector with fighters\n"
    "                   that are not yours or your corporation's\n"
    "  --avoid N[,N...] pass none of these sectors; may be given again\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "  <from> and <to> themselves are never avoided. -- ends the options.\n";

inline constexpr Companion ROUTE_PROGRAM = {"korvaxen-route", ROUTE_USAGE};

// One sector line per sector of `route` (from its first sector to its last;
// a sector without a record in `store` is "unexplored"), then the count of
// warps, e.g. "2 warps from 214 to 2". Each line ends with a line feed.
// REQUIRES: `route` holds at least one sector.
std::string route_lines(const SectorStore& store, std::span<const std::uint16_t> route);
