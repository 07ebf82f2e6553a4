// Where a large map's sectors go: the geometry of the picture.
//
// Of a large map Graphviz's sfdp only places the sectors; the program moves
// their circles apart (spread_circles) and chooses the size of a bitmap from
// where they stand (bitmap_size). The drawing with Graphviz
// (graphviz_render.cpp) uses both; the look is map_style.h's.
#pragma once

#include <span>

#include "map_graph.h"

// The least distance between two sectors' centres on a large map, in
// points: a circle of 36 points and six points of room around it, as neato
// leaves them on a small map.
inline constexpr double SECTOR_SPACING = 48;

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
