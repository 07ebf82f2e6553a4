// What the map's page knows of the sectors it shows, as the JSON text that
// its script reads.
//
// The page holds the sectors of the graph (map_graph.h), in the graph's
// order, and for each of them what the details panel shows and what the
// route search needs: its warps as the store holds them (in the capture's
// order, a warp listed twice kept twice), its texts and ship lines, whether
// it is mined and whether --safe avoids it (chart/danger.h). The script
// computes no rule of its own that the program has: what it needs is here.
//
// The object's members, each an array with one entry per sector where not
// said otherwise:
//   heading, counts   the legend's first lines (map_style.h)
//   whole             true for the whole map, false for a part
//   centre            --around's sector, or 0
//   route             the route's sectors, from the first to the last
//   within            how far around the centre and the route the part reaches
//   colours           the look's colours by what they show
//   number            the sector numbers
//   flags             PAGE_ bits
//   trade             a port's trade letters ("SBB"), or ""
//   port, planet, fighters
//                     the texts as characters (code page 437 read as what it
//                     means), null where the sector has none
//   ships             the ship lines, [] where there are none
//   warps             the warps' targets in the capture's order; a target
//                     written negative was never displayed
//   edges             the lines to draw, three numbers each: the two ends'
//                     indexes in these arrays and EDGE_ bits
#pragma once

#include <cstdint>
#include <string>

#include "map_graph.h"
#include "store/sector_store.h"

// A sector's flags. The script has the same bits.
inline constexpr std::uint32_t PAGE_KNOWN = 1;  // a record; none of the next seven without it
inline constexpr std::uint32_t PAGE_PORT = 2;
inline constexpr std::uint32_t PAGE_PLANET = 4;
inline constexpr std::uint32_t PAGE_FIGHTERS = 8;
inline constexpr std::uint32_t PAGE_PLAYERS_FIGHTERS = 16;
inline constexpr std::uint32_t PAGE_SHIPS = 32;
inline constexpr std::uint32_t PAGE_MINED = 64;
inline constexpr std::uint32_t PAGE_DANGEROUS = 128;  // --safe avoids it
inline constexpr std::uint32_t PAGE_CENTRE = 256;
inline constexpr std::uint32_t PAGE_ON_ROUTE = 512;
inline constexpr std::uint32_t PAGE_BEYOND = 1024;

// An edge's flags.
inline constexpr std::uint32_t EDGE_BOTH_WAYS = 1;
inline constexpr std::uint32_t EDGE_TO_UNKNOWN = 2;
inline constexpr std::uint32_t EDGE_ON_ROUTE = 4;
inline constexpr std::uint32_t EDGE_ROUTE_BACK = 8;

// The JSON text of the page's data for `graph`, which describe_map made of
// `store`. Only reads both. Raises std::bad_alloc.
std::string page_data_json(const SectorStore& store, const MapGraph& graph);

// `cp437` as a JSON string with its quotes: each byte from 0x80 as the
// character that code page 437 gives it, in UTF-8, '"' and '\' escaped and
// the control bytes as \u escapes. Raises std::bad_alloc.
void append_json_string(std::string& out, std::string_view cp437);
