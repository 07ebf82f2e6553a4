// How the map looks: the Graphviz attributes of the graph, its sectors and
// its edges, and the layout engine for its size.
//
// The DOT writer and the Graphviz renderer both take the look from here, so
// a map written as DOT and drawn later by Graphviz's own tools looks as the
// picture this program draws.
//
// A sector with a record is a circle filled with a colour for each thing
// seen there (one colour filled, several as wedges): a port, a planet,
// fighters, other ships; a mined sector has a double ring. A sector that only
// a warp leads to is a dashed grey circle. A pair of warps both ways is one
// plain line, a warp one way an arrow, a warp to a dashed sector a dashed
// arrow. The legend that says so is the graph's label, above the map.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map_graph.h"

struct DotAttribute {
  std::string_view name;
  std::string value;
  bool html = false;  // an HTML-like label: written <...>, not "..."
};
using DotAttributes = std::vector<DotAttribute>;

// The layout engine for `graph`: "neato" up to LARGE_MAP_SECTORS sectors,
// "sfdp" above (see map_style.cpp for the measurements behind the choice).
inline constexpr std::size_t LARGE_MAP_SECTORS = 500;
std::string_view layout_engine(const MapGraph& graph);

// The graph's own attributes: the engine and its settings, the legend.
DotAttributes graph_attributes(const MapGraph& graph);
// What every sector and every edge has unless its own attributes say otherwise.
DotAttributes sector_defaults();
DotAttributes edge_defaults();
// What sets this sector or edge apart from the defaults; often nothing.
DotAttributes sector_attributes(const MapSector& sector);
DotAttributes edge_attributes(const MapEdge& edge);

// The name of a sector's node in the graph, which is also its label: the
// number in decimal.
std::string sector_name(std::uint16_t number);
