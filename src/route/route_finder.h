// The shortest known way from one sector to another.
//
// Warps are one-way: a warp of sector A to B lets a ship go from A to B
// only, and only a warp whose target has a record in the store can be
// followed (a warp to a sector never displayed leads nowhere known). Among
// routes of equal length the search takes the one it finds first when every
// sector's warps are followed in the order the game listed them, so the
// same capture always gives the same route.
#pragma once

#include <cstdint>
#include <vector>

#include "store/sector_store.h"

// Why there is no route.
enum class RouteProblem {
  none,          // the route is found
  from_unknown,  // the store has no record of `from`
  to_unknown,    // the store has no record of `to`
  both_unknown,  // the store has no record of either
  no_way,        // both are known, but no chain of known warps leads from one to the other
};

struct RouteSearch {
  RouteProblem problem = RouteProblem::none;
  // The records from `from` to `to`, both included, when the route is
  // found: one record when `from` equals `to`. Empty otherwise.
  std::vector<const SectorNode*> sectors;
};

// One breadth-first search over the store's warps from `from` to `to`,
// stopping when `to` is first reached. The records' pointers stay good as
// long as the store does. Only reads the store. Raises std::bad_alloc when
// the search's room cannot be had.
RouteSearch find_route(const SectorStore& store, std::uint16_t from, std::uint16_t to);
