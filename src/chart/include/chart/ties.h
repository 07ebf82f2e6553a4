// The ties between sectors: which sectors a known warp joins, whichever way
// it leads. Where a base can hide is a question of the ties alone: a sector
// tied to one other only is a dead end, and a group that a single sector
// ties to the rest is a bubble (chart/hideouts.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/sector_store.h"

// A sector's warps are known when the store has its record with at least one
// warp: the game gives every sector a warp, so a record without any comes
// from a scout or battle-group report, or from a display cut short.
bool warps_known(const SectorNode* sector);

// The ties of a store, by sector number. Two different sectors are tied when
// a known warp leads from one to the other, in either direction; a warp of a
// sector to itself is no tie, and two sectors with several warps between
// them are tied once. The sectors of the ties are every sector the store has
// a record of and every sector that a known warp leads to. Holds numbers,
// not records: it stays good when the store ends.
class TieGraph {
 public:
  // The ties of `store`, in time linear in its warps plus 65536. Only reads
  // the store. Raises std::bad_alloc.
  explicit TieGraph(const SectorStore& store);

  // True when `number` is one of the sectors of the ties: it has a record,
  // or a known warp leads to it.
  bool holds(std::uint16_t number) const { return (flags_[number] & HOLDS) != 0; }

  // True when the warps of `number` are known (warps_known of its record).
  bool warps_known(std::uint16_t number) const { return (flags_[number] & KNOWN) != 0; }

  // The sectors tied to `number`, each once, in no particular order; none
  // for a number the ties do not hold.
  std::span<const std::uint16_t> ties(std::uint16_t number) const {
    return std::span(tied_).subspan(first_[number], first_[number + 1] - first_[number]);
  }

 private:
  static constexpr std::uint8_t HOLDS = 1;
  static constexpr std::uint8_t KNOWN = 2;

  // By number: HOLDS and KNOWN. On the heap, as everything here: a walk of
  // the ties may run on a small stack.
  std::vector<std::uint8_t> flags_;
  // The ties of sector n are tied_[first_[n]] up to tied_[first_[n + 1]].
  std::vector<std::uint32_t> first_;
  std::vector<std::uint16_t> tied_;
};
