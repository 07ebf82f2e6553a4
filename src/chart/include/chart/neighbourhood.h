// The sectors near some sectors, counting warps whichever way they lead:
// what korvaxen-map --around and --route draw.
//
// A picture of the warps shows a warp as a line between two sectors, and a
// player looking at it counts the lines between them whichever way their
// warps go: so here a known warp is one step in either direction, unlike
// the route's search (warp_search.h), which follows warps only the way they
// lead.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/sector_store.h"

// The sectors at most `within` steps from a sector of `seeds`, a step being
// a known warp in either direction: the seeds, the sectors that their warps
// lead to and the sectors whose warps lead to them, and so on. A sector
// without a record is reached by the warps that lead to it, and so are its
// neighbours; a number that is neither a record nor a warp's target is
// only there when it is a seed. In ascending order of number. Only reads the
// store. Raises std::bad_alloc. REQUIRES: within >= 0.
std::vector<std::uint16_t> sectors_near(const SectorStore& store,
                                        std::span<const std::uint16_t> seeds, int within);
