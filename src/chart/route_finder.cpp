/*
 * Finds a way between two sectors over the known warps, and words the reason when there is none.
 * find_route first checks both ends against the store, then searches with the sectors to avoid
 * left out, and searches a second time without that limit only when the first search failed. The
 * result holds either the way or a RouteProblem, which no_route_message turns into one line for
 * the user.
 */
#include "chart/route_finder.h"

#include <cassert>

namespace {

std::string plain(std::uint16_t number) { return std::to_string(number); }

}  // namespace

// Has to walk the warps of every sector, since a warp is kept with the sector it leaves and not
// with the one it enters.
bool warp_leads_to(const SectorStore& store, std::uint16_t number) {
  for (const SectorNode& sector : store.sectors()) {
    for (const WarpLink* warp = sector.warps_head; warp != nullptr; warp = warp->next) {
      if (warp->target_number == number) return true;
    }
  }
  return false;
}

RouteSearch find_route(const SectorStore& store, std::uint16_t from, std::uint16_t to,
                       const SectorSet& avoid) {
  RouteSearch search;
  bool from_known = store.find_sector(from) != nullptr;
  // A goal without a record can still be reached: by a warp that leads to it.
  bool to_known = store.find_sector(to) != nullptr || warp_leads_to(store, to);
  if (!from_known || !to_known) {
    search.problem = !from_known && !to_known ? RouteProblem::both_unknown
                     : !from_known            ? RouteProblem::from_unknown
                                              : RouteProblem::to_unknown;
    return search;
  }
  // An avoided sector is still reached, but the search does not go on from it, so a goal that is
  // itself in `avoid` is found. The start is left even when it is avoided.
  WarpReach reach = search_warps(store, from, avoid);
  if (reach.reaches(to)) {
    search.sectors = reach.way_to(to);
    return search;
  }
  // Only a failed route searches again, to tell the user which it was.
  bool any_way = avoid.any() && search_warps(store, from).reaches(to);
  // If 2 to 3 to 4 is the only chain and 3 is avoided, the first search ends at 3 and the second
  // reaches 4, which gives `avoided`.
  search.problem = any_way ? RouteProblem::avoided : RouteProblem::no_way;
  return search;
}

std::string no_route_message(RouteProblem problem, std::uint16_t from, std::uint16_t to) {
  std::string line = "No known route from " + plain(from) + " to " + plain(to) + ": ";
  switch (problem) {
    case RouteProblem::from_unknown:
      line += "sector " + plain(from) + " has never been displayed.";
      break;
    case RouteProblem::to_unknown:
      line += "sector " + plain(to) + " has never been displayed, and no known warp leads to it.";
      break;
    case RouteProblem::both_unknown:
      // When both ends are the same unknown sector, it is named once.
      line += from == to
                  ? "sector " + plain(from) + " has never been displayed."
                  : "sectors " + plain(from) + " and " + plain(to) + " have never been displayed.";
      break;
    case RouteProblem::no_way:
      line += "no chain of known warps leads from " + plain(from) + " to " + plain(to) + ".";
      break;
    case RouteProblem::avoided:
      line += "every chain of known warps from " + plain(from) + " to " + plain(to) +
              " passes a sector to avoid.";
      break;
    case RouteProblem::none:
      assert(false && "a found route has no message");
      break;
  }
  line += '\n';
  return line;
}
