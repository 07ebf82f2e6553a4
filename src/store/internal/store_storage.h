// SectorStore::Storage: what a store holds besides its list ends, shared by
// the store and its loader.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "internal/pool.h"
#include "store/sector_store.h"

struct SectorStore::Storage {
  // The record of each number while it is in the list.
  std::array<SectorNode*, SECTOR_NUMBERS> index{};
  // Every record and warp lives in these, and goes with them. A loader of
  // several parts takes its records and warps from one pair per part, so
  // that parts loaded at once on several threads never share one; the pairs
  // are made as the first loader with that many parts needs them.
  struct Pools {
    Pool<SectorNode> records;
    Pool<WarpLink> warps;
  };
  std::vector<Pools> pools;
};
