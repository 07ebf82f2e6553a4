// The map as a graph: what korvaxen-map draws of a sector store.
//
// The graph holds the sectors drawn, all of the store's or a part of them,
// and one edge for each pair of drawn sectors that warps join: a pair with
// warps both ways is one edge marked both_ways, a warp one way is an edge
// from its sector to its target. A warp of a sector to itself is a loop,
// both ways. A whole map draws every sector the store has a record of and
// every sector a warp leads to without a record (the warp tree's "?"). A
// part (MapFocus) draws the sectors it names, marks a sector whose warps
// lead to sectors outside it, and may hold a route, drawn highlighted, and
// a centre.
//
// The graph keeps the capture's texts of each sector, its ship lines among
// them, as the capture gave them, code page 437 bytes, for its tooltip and
// a page's details; everything else is numbers and flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart/trade_letters.h"
#include "store/sector_store.h"

struct MapSector {
  std::uint16_t number = 0;
  bool known = false;  // false: only a warp leads there; all below is empty
  bool port = false;   // the texts are there, though perhaps empty
  bool planet = false;
  bool fighters = false;
  bool players_fighters = false;  // the fighters are the player's or the corporation's
  bool mined = false;
  std::optional<TradeLetters> trade;  // of the port's text
  std::string port_text;
  std::string planet_text;
  std::string fighters_text;
  // The ship lines seen there, one per filled slot of the record in order,
  // as the report prints them: a ship whose line the game continued on the
  // next one has two. Empty when no other ships were seen.
  std::vector<std::string> ships;
  // Of a part of the map:
  bool centre = false;    // the sector that the part is drawn around
  bool on_route = false;  // one of the route's sectors
  bool beyond = false;    // a known warp leads from it to a sector not drawn
};

struct MapEdge {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  bool both_ways = false;   // drawn as one line; `from` is then the lower number
  bool to_unknown = false;  // `to` has no record: only this warp tells of it
  bool on_route = false;    // the route takes this warp
  bool route_back = false;  // ... from `to` to `from` (of an edge both ways)
};

// What part of the map to draw, and what to show on it.
struct MapFocus {
  // The sectors to draw, in ascending order of number, each of them a record
  // of the store or a sector that a warp of the store leads to; nothing for
  // the whole map.
  std::optional<std::vector<std::uint16_t>> drawn;
  std::optional<std::uint16_t> centre;  // --around's sector
  std::vector<std::uint16_t> route;     // its sectors from the first to the last
  int within = 0;                       // how far around them the part reaches
};

struct MapGraph {
  // The sectors with a record in ascending number, then the sectors known
  // only as warp targets in ascending number.
  std::vector<MapSector> sectors;
  // In the order of their first warp when the sectors are taken in ascending
  // number and each one's warps in the order the game listed them.
  std::vector<MapEdge> edges;
  std::size_t known_count = 0;    // sectors with a record
  std::size_t unknown_count = 0;  // sectors known only as warp targets
  std::size_t warp_count = 0;     // distinct warps: a pair both ways counts two, a loop one
  std::size_t beyond_count = 0;   // sectors marked beyond
  // The focus, as given; `drawn` is left out.
  bool whole = true;
  std::optional<std::uint16_t> centre;
  std::vector<std::uint16_t> route;
  int within = 0;
};

// The graph of `store`, or of the part of it that `focus` names. Two warps
// of one sector to the same target are one warp. Only reads the store.
// Raises std::bad_alloc. REQUIRES: the focus's centre and the route's
// sectors are among its drawn sectors, and each sector of the route has a
// warp to the next.
MapGraph describe_map(const SectorStore& store, const MapFocus& focus = {});
