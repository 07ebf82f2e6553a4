#include "route_finder.h"

#include <algorithm>
#include <cstddef>

RouteSearch find_route(const SectorStore& store, std::uint16_t from, std::uint16_t to) {
  RouteSearch search;
  const SectorNode* start = store.find_sector(from);
  const SectorNode* goal = store.find_sector(to);
  if (start == nullptr || goal == nullptr) {
    search.problem = start != nullptr  ? RouteProblem::to_unknown
                     : goal != nullptr ? RouteProblem::from_unknown
                                       : RouteProblem::both_unknown;
    return search;
  }

  // Indexed by sector number: the record each one was first reached from.
  // The start is its own predecessor, which also marks it as reached.
  std::vector<const SectorNode*> reached_from(65536, nullptr);
  std::vector<const SectorNode*> queue;
  queue.reserve(store.size());
  reached_from[from] = start;
  queue.push_back(start);
  // The first discovery of a sector is kept: the queue holds the sectors in
  // order of distance, and within one distance in the order their
  // predecessors' warps were listed, so the first route found is the one
  // the search promises.
  for (std::size_t next = 0; next < queue.size() && reached_from[to] == nullptr; ++next) {
    const SectorNode* node = queue[next];
    for (const WarpLink* warp = node->warps_head; warp != nullptr; warp = warp->next) {
      if (warp->target == nullptr || reached_from[warp->target_number] != nullptr) continue;
      reached_from[warp->target_number] = node;
      if (warp->target_number == to) break;
      queue.push_back(warp->target);
    }
  }

  if (reached_from[to] == nullptr) {
    search.problem = RouteProblem::no_way;
    return search;
  }
  for (const SectorNode* node = goal; node != start; node = reached_from[node->number]) {
    search.sectors.push_back(node);
  }
  search.sectors.push_back(start);
  std::reverse(search.sectors.begin(), search.sectors.end());
  return search;
}
