// The pairs of sectors that a pilot can go between both ways: a known warp
// from each to the other.
#pragma once

#include <cstdint>
#include <vector>

#include "store/sector_store.h"

// Two sectors with a warp of each to the other; `lower` < `higher`.
struct TwoWayWarp {
  std::uint16_t lower = 0;
  std::uint16_t higher = 0;
};

// Every pair of two different sectors of `store` with a warp each way, once
// however often the game listed either warp, in ascending order of `lower`,
// then of `higher`. A warp of a sector to itself makes no pair.
// Takes time in the number of warps plus 65536. Only reads the store.
// Raises std::bad_alloc.
std::vector<TwoWayWarp> two_way_warps(const SectorStore& store);
