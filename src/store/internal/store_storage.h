// SectorStore::Storage: what a store holds besides its list ends, shared by
// the store and its loader.
#pragma once

#include <array>
#include <cstddef>

#include "internal/pool.h"
#include "store/sector_loader.h"
#include "store/sector_store.h"

inline constexpr std::size_t NUMBER_SPACE = 65536;

struct SectorStore::Storage {
  // The record of each number while it is in the list.
  std::array<SectorNode*, NUMBER_SPACE> index{};
  // Every record and warp lives in these, and goes with them: one pair for
  // each part of a loader, so that parts loaded at once on several threads
  // never share one.
  struct Pools {
    Pool<SectorNode> records;
    Pool<WarpLink> warps;
  };
  std::array<Pools, SectorLoader::MAX_PARTS> pools;
};
