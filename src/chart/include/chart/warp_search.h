// How far a pilot can go from one sector over the known warps: one
// breadth-first search gives the fewest warps to every sector it reaches,
// and the way there.
//
// Warps are one-way: a warp of sector A to B lets a ship go from A to B
// only. A sector with a record in the store (displayed, or named by a
// report) can be passed. A sector that only a warp leads to, never displayed
// (the `?` of the warp tree), is reached by that warp, but its own warps are
// not known, so a way ends there. A sector to avoid is reached too, as the
// end of a way, but no way passes it; the start is never avoided. So the way
// to any sector is the route with both its ends exempt from avoiding.
//
// Among ways of the same length the search keeps the one it finds first when
// every sector's warps are followed in the order the game listed them: the
// same capture always gives the same route.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "store/sector_store.h"

// What one search from a start learned. Holds numbers, not records: it stays
// good when the store ends.
class WarpReach {
 public:
  std::uint16_t start() const { return reached_.front(); }

  // True when a way leads from the start to `number`; true for the start.
  bool reaches(std::uint16_t number) const { return came_from_[number] != 0; }

  // The number of warps of the way to `number`: 0 for the start.
  // REQUIRES: reaches(number).
  std::uint32_t distance(std::uint16_t number) const { return distance_[number]; }

  // The way from the start to `number`, both included: the start alone when
  // `number` is the start. REQUIRES: reaches(number).
  std::vector<std::uint16_t> way_to(std::uint16_t number) const;

  // Every sector reached, the start first, in the order the search reached
  // them: nearest first, and at one distance in the order of the warps that
  // reached them.
  std::span<const std::uint16_t> reached() const { return reached_; }

  // Every sector reached, the start first, nearest first and at one
  // distance in ascending order of number: the order in which a list of
  // sectors found from the start is shown. Takes time in the number of
  // sectors reached plus 65536. Raises std::bad_alloc.
  std::vector<std::uint16_t> nearest_first() const;

  // The sectors of `numbers` put in that order: nearest first, and at one
  // distance in the order given, so sectors given in ascending order come
  // out as nearest_first() has them. Takes time in their number plus the
  // greatest distance (sort_by_key). REQUIRES: reaches(n) for every n of
  // `numbers`. Raises std::bad_alloc.
  std::vector<std::uint16_t> nearest_first(std::span<const std::uint16_t> numbers) const;

 private:
  friend WarpReach search_warps(const SectorStore&, std::uint16_t, const SectorSet&);
  explicit WarpReach(std::uint16_t start);

  // By number: the sector whose warp reached it first, 0 where none did (the
  // start is its own, and no sector is numbered 0), and its distance.
  std::vector<std::uint16_t> came_from_;
  std::vector<std::uint32_t> distance_;
  std::vector<std::uint16_t> reached_;
};

// Searches the known warps from `start`, passing no sector of `avoid` but
// the start. A start without a record reaches only itself. Follows each
// known warp once. Only reads the store. Raises std::bad_alloc when the
// search's room cannot be had.
WarpReach search_warps(const SectorStore& store, std::uint16_t start,
                       const SectorSet& avoid = SectorSet());
