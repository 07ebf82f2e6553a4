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
#include <span>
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

// The least distance between two sectors' centres on a large map, in
// points: a circle of 36 points and six points of room around it, as neato
// leaves them on a small map.
inline constexpr double SECTOR_SPACING = 48;

// The graph's own attributes: the engine and its settings, the legend.
DotAttributes graph_attributes(const MapGraph& graph);
// What every sector and every edge has unless its own attributes say otherwise.
DotAttributes sector_defaults();
DotAttributes edge_defaults();
// What sets this sector or edge apart from the defaults. Every sector has
// at least its tooltip: "Sector 214", then a line for each of its port,
// planet and fighters ("Port: " and the text, the label alone for an empty
// text), "Mined", the number of other ships ("2 other ships") and, on a
// part of the map, "Warps lead on beyond this map"; for a sector without a
// record "Never displayed: only a warp leads there". Its texts are XML text
// (xml_text.h), so that any capture gives a well-formed SVG picture.
DotAttributes sector_attributes(const MapSector& sector);
DotAttributes edge_attributes(const MapEdge& edge);

// The name of a sector's node in the graph, which is also its label: the
// number in decimal.
std::string sector_name(std::uint16_t number);

// A circle's centre in the picture, in points (1/72 inch).
struct MapPoint {
  double x = 0;
  double y = 0;
};

// Moves `centres` apart until no two are nearer than `distance` (> 0),
// keeping their arrangement: they are first scaled about their middle so
// that each has about SPREAD_ROOM times distance squared of room, then each
// pair found too near is pushed apart along the line between them, pass
// after pass, with a little more room every SPREAD_PASSES passes until a
// pass finds none. The same centres give the same result. Raises
// std::bad_alloc.
inline constexpr double SPREAD_ROOM = 2.0;
inline constexpr int SPREAD_PASSES = 25;
void spread_circles(std::span<MapPoint> centres, double distance);

// The size of a bitmap of `graph` whose sectors are at `centres` (one per
// sector, in the order of graph.sectors, in points). The most its largest
// side may take is BITMAP_INCHES (a picture of its natural size or less is
// drawn as it is), and less for a map whose lines would then take more than
// BITMAP_LINE_PIXELS pixels at 96 pixels an inch: a side at which they take
// that many. Drawing a bitmap's lines takes time in proportion to their
// length in pixels, and the lines of a large map cross all of it. Without
// `centres` (a map that Graphviz places) the most is BITMAP_INCHES and the
// rest is not known (0).
inline constexpr double BITMAP_INCHES = 100;
inline constexpr double BITMAP_LINE_PIXELS = 2.5e8;
struct BitmapSize {
  double most_inches = BITMAP_INCHES;  // the limit of the largest side
  double inches = 0;                   // the largest side as drawn, about
  double line_pixels = 0;              // the lines' length as drawn
};
BitmapSize bitmap_size(const MapGraph& graph, std::span<const MapPoint> centres);
