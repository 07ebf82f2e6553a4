// The fixed pieces of the report, written by the sections and checked by the
// tests.
#pragma once

#include <string_view>

// An empty line, 75 hyphens, an empty line (when written at a line start).
inline constexpr std::string_view SEPARATOR =
    "\n---------------------------------------------------------------------------\n\n";
// A form feed on a line of its own.
inline constexpr std::string_view PAGE_BREAK = "\f\n";

inline constexpr std::string_view PLANET_LIST_HEADING = "\n\nPlanet List:\n\n";
inline constexpr std::string_view SHIP_LIST_HEADING = "\n\nShip List:\n\n";
inline constexpr std::string_view FIGHTER_LIST_HEADING = "\n\nFighter List:\n\n";
inline constexpr std::string_view MINED_LINE =
    "** WARNING! SECTOR IS MINED! ** (at last report!)\n";
