#include "map_graph.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::uint32_t pair_key(std::uint16_t a, std::uint16_t b) {
  return a < b ? (std::uint32_t{a} << 16) | b : (std::uint32_t{b} << 16) | a;
}

}  // namespace

MapGraph describe_map(const SectorStore& store) {
  MapGraph graph;
  graph.sectors.reserve(store.size());
  std::vector<bool> target_unknown(65536, false);
  // For each pair of sectors joined so far, the index of its edge.
  std::unordered_map<std::uint32_t, std::size_t> edge_of_pair;
  edge_of_pair.reserve(store.size() * 3);

  for (const SectorNode& node : store.sectors()) {
    MapSector sector;
    sector.number = node.number;
    sector.known = true;
    sector.port = !node.port.is_null();
    sector.planet = !node.planet.is_null();
    sector.fighters = !node.fighters.is_null();
    sector.ships = !node.ships[0].is_null();
    sector.mined = node.mined != 0;
    graph.sectors.push_back(sector);

    for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
      std::uint16_t to = warp->target_number;
      auto [found, fresh] = edge_of_pair.try_emplace(pair_key(node.number, to), graph.edges.size());
      if (fresh) {
        MapEdge edge;
        edge.from = node.number;
        edge.to = to;
        edge.both_ways = to == node.number;
        edge.to_unknown = warp->target == nullptr;
        graph.edges.push_back(edge);
        ++graph.warp_count;
        if (edge.to_unknown) target_unknown[to] = true;
        continue;
      }
      MapEdge& edge = graph.edges[found->second];
      // The same pair met again: the same warp listed twice, or the warp
      // back of one met earlier from the other end.
      if (!edge.both_ways && edge.from == to) {
        edge.both_ways = true;
        ++graph.warp_count;
        // Both ends have records, since each one listed a warp; a both-ways
        // line is written from its lower end.
        edge.from = std::min(node.number, to);
        edge.to = std::max(node.number, to);
      }
    }
  }
  graph.known_count = graph.sectors.size();

  for (std::uint32_t number = 1; number < target_unknown.size(); ++number) {
    if (!target_unknown[number]) continue;
    MapSector sector;
    sector.number = static_cast<std::uint16_t>(number);
    graph.sectors.push_back(sector);
  }
  graph.unknown_count = graph.sectors.size() - graph.known_count;
  return graph;
}
