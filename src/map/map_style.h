// How the map looks: the Graphviz attributes of the graph, its sectors and
// its edges, and the layout engine for its size.
//
// The DOT writer and the Graphviz renderer both take the look from here, so
// a map written as DOT and drawn later by Graphviz's own tools looks as the
// picture this program draws.
//
// A sector with a record is a circle filled with a colour for each thing
// seen there (one colour filled, several as wedges): a port, a planet,
// fighters (the player's own and the corporation's in a colour of their
// own), other ships; a mined sector has a double ring; a port's trade
// letters stand under the number. A sector that only a warp leads to is a
// dashed grey circle. A pair of warps both ways is one plain line, a warp
// one way an arrow, a warp to a dashed sector a dashed arrow. On a part of
// the map, the route's sectors and warps are drawn in one strong colour, its
// warps thick and pointing the way it goes; the centre is a larger circle;
// a "+" beside a sector says that warps lead on from it beyond the picture.
// The legend that says so is the graph's label, above the map. Every
// sector's tooltip (an SVG picture shows it under the pointer) tells what is
// known there, its texts as the capture gave them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map_graph.h"

// The colours of what was seen in a sector, told apart by people with the
// common kinds of colour blindness too; the page's script draws with them.
inline constexpr std::string_view PORT_COLOUR = "#e69f00";              // orange
inline constexpr std::string_view PLANET_COLOUR = "#009e73";            // bluish green
inline constexpr std::string_view FIGHTERS_COLOUR = "#d55e00";          // vermilion
inline constexpr std::string_view PLAYERS_FIGHTERS_COLOUR = "#cc79a7";  // reddish purple
inline constexpr std::string_view SHIPS_COLOUR = "#56b4e9";             // sky blue
inline constexpr std::string_view ROUTE_COLOUR = "#0072b2";             // blue
inline constexpr std::string_view UNKNOWN_COLOUR = "#9a9a9a";

// The legend's heading ("Known sectors and warps", "Known sectors within 2
// warps of sector 214") and its counts ("3 sectors known, 1 more that a
// warp leads to, 5 warps").
std::string map_heading(const MapGraph& graph);
std::string map_counts(const MapGraph& graph);

struct DotAttribute {
  std::string_view name;
  std::string value;
  bool html = false;  // an HTML-like label: written <...>, not "..."
};
using DotAttributes = std::vector<DotAttribute>;

// The layout engine for `graph`: "neato" up to LARGE_MAP_SECTORS sectors,
// "sfdp" above. neato places a small map evenly and moves its circles apart
// itself. Of a larger map, sfdp only places the sectors (with the bare
// graph's attributes, placement_attributes) and this program moves them
// apart (spread_circles), which takes it a fraction of what sfdp's own
// overlap removal takes; the DOT text names that removal ("prism"), which
// Graphviz's tools can follow. doc/performance.md has the measurements.
inline constexpr std::size_t LARGE_MAP_SECTORS = 500;
std::string_view layout_engine(const MapGraph& graph);

// What sfdp is told when it only places the sectors of a large map.
DotAttributes placement_attributes();

// The graph's own attributes: the engine and its settings, the legend.
DotAttributes graph_attributes(const MapGraph& graph);
// What every sector and every edge has unless its own attributes say otherwise.
DotAttributes sector_defaults();
DotAttributes edge_defaults();
// What sets this sector or edge apart from the defaults. Every sector has
// at least its tooltip: "Sector 214", then a line for each of its port,
// planet and fighters ("Port: " and the text, the label alone for an empty
// text), "Mined", "Other ships:" followed by each ship line as the capture
// gave it and, on a part of the map, "Warps lead on beyond this map"; for a
// sector without a record "Never displayed: only a warp leads there". Its texts are XML text
// (xml_text.h), so that any capture gives a well-formed SVG picture.
DotAttributes sector_attributes(const MapSector& sector);
DotAttributes edge_attributes(const MapEdge& edge);

// The name of a sector's node in the graph, which is also its label: the
// number in decimal.
std::string sector_name(std::uint16_t number);
