// The route from one sector to another, as korvaxen-route prints it and
// korvaxen-map draws it, or why there is none.
//
// The route is the way that search_warps (chart/warp_search.h) finds: the
// fewest known warps, the first found among ways of the same length, passing
// no sector to avoid (its two ends are never avoided). Its end may be a
// sector that was never displayed but that a known warp leads to: the route
// ends with that warp. Its start must have a record, since its warps must be
// known.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/warp_search.h"
#include "store/sector_store.h"

// Why there is no route.
enum class RouteProblem {
  none,          // the route is found
  from_unknown,  // the store has no record of `from`
  to_unknown,    // no record of `to`, and no known warp leads to it
  both_unknown,  // both of them
  no_way,        // no chain of known warps leads from `from` to `to`
  avoided,       // chains lead there, but every one passes a sector to avoid
};

struct RouteSearch {
  RouteProblem problem = RouteProblem::none;
  // The sectors from `from` to `to`, both included, when the route is
  // found: one when `from` equals `to`. Empty otherwise.
  std::vector<std::uint16_t> sectors;
};

// The route from `from` to `to` passing no sector of `avoid` but the two
// ends. Only reads the store; follows each known warp at most twice. Raises
// std::bad_alloc when the search's room cannot be had.
RouteSearch find_route(const SectorStore& store, std::uint16_t from, std::uint16_t to,
                       const SectorSet& avoid = SectorSet());

// True when a warp of a record in `store` leads to `number`.
bool warp_leads_to(const SectorStore& store, std::uint16_t number);

// The one line, with its line feed, that says why there is no route from
// `from` to `to`: "No known route from 10 to 61: sector 61 has never been
// displayed, and no known warp leads to it.\n".
// REQUIRES: `problem` is not RouteProblem::none.
std::string no_route_message(RouteProblem problem, std::uint16_t from, std::uint16_t to);
