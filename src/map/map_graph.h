// The map as a graph: what korvaxen-map draws of a sector store.
//
// The graph holds every sector the store has a record of and every sector a
// warp leads to without a record (the warp tree's "?"), and one edge for each
// pair of sectors that warps join: a pair with warps both ways is one edge
// marked both_ways, a warp one way is an edge from its sector to its target.
// A warp of a sector to itself is a loop, both ways. Nothing in the graph
// comes from the capture's texts beyond whether they are there, so the
// graph holds only numbers and flags, and any output of it is plain ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/sector_store.h"

struct MapSector {
  std::uint16_t number = 0;
  bool known = false;  // false: only a warp leads there; the flags below are all false
  bool port = false;
  bool planet = false;
  bool fighters = false;
  bool ships = false;  // other ships were seen there
  bool mined = false;
};

struct MapEdge {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
  bool both_ways = false;   // drawn as one line; `from` is then the lower number
  bool to_unknown = false;  // `to` has no record: only this warp tells of it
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
};

// The graph of `store`. Two warps of one sector to the same target are one
// warp. Only reads the store. Raises std::bad_alloc.
MapGraph describe_map(const SectorStore& store);
