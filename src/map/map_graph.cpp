#include "map_graph.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "chart/danger.h"

namespace {

std::uint32_t pair_key(std::uint16_t a, std::uint16_t b) {
  return a < b ? (std::uint32_t{a} << 16) | b : (std::uint32_t{b} << 16) | a;
}

MapSector known_sector(const SectorNode& node) {
  MapSector sector;
  sector.number = node.number;
  sector.known = true;
  sector.port = !node.port.is_null();
  sector.planet = !node.planet.is_null();
  sector.fighters = !node.fighters.is_null();
  sector.players_fighters = sector.fighters && fighters_are_players(node.fighters.view());
  sector.mined = node.mined != 0;
  // The filled slots up to the first empty one, as the report has them.
  for (const Text& ship : node.ships) {
    if (ship.is_null()) break;
    sector.ships.emplace_back(ship.view());
  }
  if (sector.port) sector.trade = trade_letters(node.port.view());
  sector.port_text = node.port.view();
  sector.planet_text = node.planet.view();
  sector.fighters_text = node.fighters.view();
  return sector;
}

// Builds the graph's sectors and edges one record at a time.
class GraphBuilder {
 public:
  GraphBuilder(MapGraph& graph, const std::vector<bool>* drawn, std::size_t expected)
      : graph_(graph), drawn_(drawn), target_unknown_(SECTOR_NUMBERS, false) {
    graph_.sectors.reserve(expected);
    edge_of_pair_.reserve(expected * 3);
  }

  void add(const SectorNode& node) {
    MapSector& sector = graph_.sectors.emplace_back(known_sector(node));
    for (const WarpLink* warp = node.warps_head; warp != nullptr; warp = warp->next) {
      std::uint16_t to = warp->target_number;
      if (drawn_ != nullptr && !(*drawn_)[to]) {
        sector.beyond = true;
        continue;
      }
      auto [found, fresh] =
          edge_of_pair_.try_emplace(pair_key(node.number, to), graph_.edges.size());
      if (fresh) {
        MapEdge edge;
        edge.from = node.number;
        edge.to = to;
        edge.both_ways = to == node.number;
        edge.to_unknown = warp->target == nullptr;
        graph_.edges.push_back(edge);
        ++graph_.warp_count;
        if (edge.to_unknown) target_unknown_[to] = true;
        continue;
      }
      MapEdge& edge = graph_.edges[found->second];
      // The same pair met again: the same warp listed twice, or the warp
      // back of one met earlier from the other end.
      if (!edge.both_ways && edge.from == to) {
        edge.both_ways = true;
        ++graph_.warp_count;
        // Both ends have records, since each one listed a warp; a both-ways
        // line is written from its lower end.
        edge.from = std::min(node.number, to);
        edge.to = std::max(node.number, to);
      }
    }
  }

  // A sector drawn that has no record.
  void add_unknown(std::uint16_t number) { target_unknown_[number] = true; }

  // Ends the graph with the sectors that only warps lead to.
  void finish() {
    graph_.known_count = graph_.sectors.size();
    for (std::uint32_t number = 1; number < SECTOR_NUMBERS; ++number) {
      if (!target_unknown_[number]) continue;
      MapSector sector;
      sector.number = static_cast<std::uint16_t>(number);
      graph_.sectors.push_back(sector);
    }
    graph_.unknown_count = graph_.sectors.size() - graph_.known_count;
    for (const MapSector& sector : graph_.sectors) graph_.beyond_count += sector.beyond;
  }

  // Marks the route's sectors and warps.
  void mark_route(const std::vector<std::uint16_t>& route) {
    std::vector<bool> on_route(SECTOR_NUMBERS, false);
    for (std::uint16_t number : route) on_route[number] = true;
    for (MapSector& sector : graph_.sectors) sector.on_route = on_route[sector.number];
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
      auto found = edge_of_pair_.find(pair_key(route[i], route[i + 1]));
      assert(found != edge_of_pair_.end() && "each sector of a route has a warp to the next");
      if (found == edge_of_pair_.end()) continue;
      MapEdge& edge = graph_.edges[found->second];
      edge.on_route = true;
      edge.route_back = edge.from != route[i];
    }
  }

 private:
  MapGraph& graph_;
  // Sets of sectors live on the heap here: the stack may be small.
  const std::vector<bool>* drawn_;  // null: every sector
  std::vector<bool> target_unknown_;
  // For each pair of sectors joined so far, the index of its edge.
  std::unordered_map<std::uint32_t, std::size_t> edge_of_pair_;
};

}  // namespace

MapGraph describe_map(const SectorStore& store, const MapFocus& focus) {
  MapGraph graph;
  graph.whole = !focus.drawn.has_value();
  graph.centre = focus.centre;
  graph.route = focus.route;
  graph.within = focus.within;
  if (graph.whole) {
    GraphBuilder builder(graph, nullptr, store.size());
    for (const SectorNode& node : store.sectors()) builder.add(node);
    builder.finish();
    builder.mark_route(focus.route);
    return graph;
  }
  // Only the records drawn are looked at, not the whole store.
  std::vector<bool> drawn(SECTOR_NUMBERS, false);
  for (std::uint16_t number : *focus.drawn) drawn[number] = true;
  GraphBuilder builder(graph, &drawn, focus.drawn->size());
  for (std::uint16_t number : *focus.drawn) {
    if (const SectorNode* node = store.find_sector(number)) {
      builder.add(*node);
    } else {
      builder.add_unknown(number);
    }
  }
  builder.finish();
  builder.mark_route(focus.route);
  if (focus.centre) {
    for (MapSector& sector : graph.sectors) sector.centre = sector.number == *focus.centre;
  }
  return graph;
}
