// Where a player can hide a base: the dead ends, the bubbles behind a single
// gate, and the one-way warps into a sector that an enemy can use and its
// owner cannot. Dead ends and bubbles are questions of the ties
// (chart/ties.h); the back doors of the warps themselves.
//
// What is found is what the route from the start of a search reaches
// (chart/warp_search.h), with the same sectors to avoid: a sector found is
// the end of that route, so it is never avoided itself, as korvaxen-route's
// <to> is not.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/warp_search.h"
#include "store/sector_store.h"

// The sectors whose warps are known and that have exactly one tie, that
// `reach` reaches, nearest first, then by number; the start too, when it is
// one. Takes time linear in the warps plus 65536. REQUIRES: `reach` is a
// search of `store`. Raises std::bad_alloc.
std::vector<std::uint16_t> dead_ends(const SectorStore& store, const WarpReach& reach);

// A group of sectors that one gate sector ties to the rest.
struct Bubble {
  std::uint16_t gate = 0;
  std::vector<std::uint16_t> sectors;  // in ascending order
};

// The bubbles of at most `most` sectors whose gates `reach` reaches. A gate G
// and a set B of sectors are a bubble when:
//   - B is connected by ties once G is taken out, and every tie of a sector
//     of B leads into B or to G; some sector of B is tied to G;
//   - B has from 2 to `most` sectors, each with known warps (a warp to a
//     sector never displayed, or a sector that only a report named, spoils
//     it);
//   - B does not hold the start of the search (whose side of G is the rest
//     of the game), and `reach` reaches G.
// G itself need not have known warps. Bubbles nest; of those that qualify
// only the outermost are given, so that a sector is in one bubble at most,
// but a bubble inside one that does not qualify (too large, spoiled) is given
// when it qualifies itself. Ordered by the distance of the gate, then the
// gate, then the lowest sector of the bubble.
//
// Finds the gates in one depth-first walk of the ties from the start, which
// keeps its own stack: a chain of 65535 sectors needs no more of the
// process's stack than a short one. Takes time linear in the warps plus
// 65536, and sorting what it gives. REQUIRES: as for dead_ends; `most` >= 2.
// Raises std::bad_alloc.
std::vector<Bubble> bubbles(const SectorStore& store, const WarpReach& reach, std::uint32_t most);

// The sectors A, other than `sector`, with a known warp from A into `sector`
// while the warps of `sector` do not lead to A: one-way warps in. In
// ascending order; each once, however often A lists its warp. Takes time
// linear in the warps. Only reads the store. Raises std::bad_alloc.
std::vector<std::uint16_t> back_doors(const SectorStore& store, std::uint16_t sector);
