#include "chart/hideouts.h"

#include <algorithm>
#include <tuple>

#include "chart/ties.h"

namespace {

// What a depth-first walk of the ties from one sector learns: a tree of the
// sectors tied to it, near or far, each sector's subtree a run of
// `in_order`. Every count fits in 16 bits, since no more than 65535 sectors
// are numbered. The orders, read at each tie followed, are an array of their
// own, small enough to stay in the cache.
struct TieWalk {
  // By number: the place in the walk, from 1; 0 while not reached.
  std::vector<std::uint16_t> order;
  // By number: what the walk's way back up needs.
  struct Visit {
    std::uint16_t low = 0;       // the least order that a tie from its subtree leads to
    std::uint16_t size = 0;      // the sectors of its subtree
    std::uint16_t unknown = 0;   // those whose warps are not known
    std::uint16_t followed = 0;  // how many of its ties the walk has followed
    std::uint16_t parent = 0;    // the sector the walk came from; 0 for the root
  };
  std::vector<Visit> visits;
  std::vector<std::uint16_t> in_order;  // the sectors in the order reached, the root first
};

TieWalk walk_ties(const TieGraph& ties, std::uint16_t root) {
  TieWalk walk{std::vector<std::uint16_t>(SECTOR_NUMBERS, 0),
               std::vector<TieWalk::Visit>(SECTOR_NUMBERS),
               {}};
  // The walk keeps its own stack of the sectors it is inside: a chain of
  // 65535 sectors would take the process's stack whole in a recursion.
  std::vector<std::uint16_t> inside;
  auto enter = [&](std::uint16_t number, std::uint16_t parent) {
    walk.in_order.push_back(number);
    auto order = static_cast<std::uint16_t>(walk.in_order.size());
    walk.order[number] = order;
    TieWalk::Visit& visit = walk.visits[number];
    visit.low = order;
    visit.size = 1;
    visit.unknown = ties.warps_known(number) ? 0 : 1;
    visit.parent = parent;
    inside.push_back(number);
  };
  enter(root, 0);
  while (!inside.empty()) {
    std::uint16_t number = inside.back();
    TieWalk::Visit& visit = walk.visits[number];
    std::span<const std::uint16_t> tied = ties.ties(number);
    if (visit.followed < tied.size()) {
      std::uint16_t other = tied[visit.followed++];
      // The tie back to the parent counts too: it lowers `low` to the
      // parent's order at most, which a cut at the parent allows.
      if (walk.order[other] == 0) {
        enter(other, number);
      } else {
        visit.low = std::min(visit.low, walk.order[other]);
      }
      continue;
    }
    inside.pop_back();
    if (number == root) break;
    TieWalk::Visit& parent = walk.visits[visit.parent];
    parent.low = std::min(parent.low, visit.low);
    parent.size = static_cast<std::uint16_t>(parent.size + visit.size);
    parent.unknown = static_cast<std::uint16_t>(parent.unknown + visit.unknown);
  }
  return walk;
}

}  // namespace

std::vector<std::uint16_t> dead_ends(const SectorStore& store, const WarpReach& reach) {
  TieGraph ties(store);
  std::vector<std::uint16_t> found;
  for (std::uint32_t number = 1; number < SECTOR_NUMBERS; ++number) {
    auto sector = static_cast<std::uint16_t>(number);
    if (reach.reaches(sector) && ties.warps_known(sector) && ties.ties(sector).size() == 1) {
      found.push_back(sector);
    }
  }
  return reach.nearest_first(found);
}

std::vector<Bubble> bubbles(const SectorStore& store, const WarpReach& reach, std::uint32_t most) {
  TieGraph ties(store);
  TieWalk walk = walk_ties(ties, reach.start());

  // With G taken out, the subtree of G's child c is cut off from the rest
  // when no tie from it leads above G (low(c) >= order(G)): no tie of a
  // depth-first walk crosses between subtrees. Every other child of G stays
  // joined to G's parent, on the root's side. Of the root every subtree is
  // cut off (nothing is above it), and none holds the root. So the subtrees
  // of such children are all the parts that a gate cuts off, the root's
  // side excepted, and they nest as subtrees do; `covered` is the end of the
  // last one given, in the walk's order, and what starts before it is
  // inside it.
  std::vector<Bubble> found;
  std::size_t covered = 1;
  for (std::size_t i = 1; i < walk.in_order.size(); ++i) {
    if (i < covered) continue;
    std::uint16_t child = walk.in_order[i];
    const TieWalk::Visit& visit = walk.visits[child];
    std::uint16_t gate = visit.parent;
    bool cut_off = visit.low >= walk.order[gate];
    if (!cut_off || visit.size < 2 || visit.size > most || visit.unknown != 0 ||
        !reach.reaches(gate)) {
      continue;
    }
    auto start = walk.in_order.begin() + static_cast<std::ptrdiff_t>(i);
    Bubble bubble{gate, std::vector<std::uint16_t>(start, start + visit.size)};
    std::sort(bubble.sectors.begin(), bubble.sectors.end());
    found.push_back(std::move(bubble));
    covered = i + visit.size;
  }
  std::sort(found.begin(), found.end(), [&reach](const Bubble& a, const Bubble& b) {
    return std::tuple(reach.distance(a.gate), a.gate, a.sectors.front()) <
           std::tuple(reach.distance(b.gate), b.gate, b.sectors.front());
  });
  return found;
}

std::vector<std::uint16_t> back_doors(const SectorStore& store, std::uint16_t sector) {
  std::vector<bool> leads_back(SECTOR_NUMBERS, false);
  if (const SectorNode* node = store.find_sector(sector)) {
    for (const WarpLink* warp = node->warps_head; warp != nullptr; warp = warp->next) {
      leads_back[warp->target_number] = true;
    }
  }
  std::vector<std::uint16_t> found;
  for (const SectorNode& node : store.sectors()) {
    if (node.number == sector || leads_back[node.number]) continue;
    for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
      if (warp->target_number == sector) {
        found.push_back(node.number);
        break;
      }
    }
  }
  return found;
}
