// Where a map's sectors go: the geometry of the picture.
//
// Graphviz places the sectors that lines join (of a large map sfdp, whose
// circles the program then moves apart: spread_circles); the program sets
// the sectors without any warp beside them (place_beside) and chooses the
// size of a large map's bitmap from where they all stand (bitmap_size).
// The drawing with Graphviz (graphviz_render.cpp) uses them; the look is
// map_style.h's.
#pragma once

#include <functional>
#include <span>
#include <vector>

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
// that each has about SPREAD_ROOM times distance squared of room in their
// box (or in their crowd's, when a few lie far out), then each
// pair found too near is pushed apart along the line between them, pass
// after pass, with a little more room every SPREAD_PASSES passes until a
// pass finds none. A pass takes time in proportion to the number of centres
// (and its logarithm), however they lie. `after_pass`, when there is one,
// is called after each pass (a progress ticker checks its clock there).
// The same centres give the same result. Raises std::bad_alloc.
inline constexpr double SPREAD_ROOM = 2.0;
inline constexpr int SPREAD_PASSES = 25;
void spread_circles(std::span<MapPoint> centres, double distance,
                    const std::function<void()>& after_pass = {});

// For each sector of `graph`, in its order, whether a line joins it to
// another sector: false for a sector without any warp but perhaps one to
// itself, which no layout of the graph's lines can place.
std::vector<bool> joined_sectors(const MapGraph& graph);

// The indices in graph.sectors of the sectors that `joined` marks (one mark
// per sector), in the order to hand them to sfdp: breadth first along the
// lines, each sector's lines in the graph's order, from the first joined
// sector and then from the first not yet reached. Sectors that lines join
// then stand near each other in sfdp's arrays, which makes its layout of a
// full universe a sixth quicker than in the order of their numbers.
std::vector<std::size_t> placing_order(const MapGraph& graph, const std::vector<bool>& joined);

// Sets `beside` to centres `distance` apart in columns beside `placed`, on
// the right of their box with a spacing of room between, from the top down
// and then rightwards: as many rows as the box is high, at least about the
// square root of their number (so that a few placed centres do not make a
// long row of the rest), their middle level with the box's. Without
// `placed` the columns begin at 0, 0.
void place_beside(std::span<const MapPoint> placed, std::span<MapPoint> beside, double distance);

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
inline constexpr double BITMAP_LINE_PIXELS = 1.5e8;
struct BitmapSize {
  double most_inches = BITMAP_INCHES;  // the limit of the largest side
  double inches = 0;                   // the largest side as drawn, about
  double line_pixels = 0;              // the lines' length as drawn
};
BitmapSize bitmap_size(const MapGraph& graph, std::span<const MapPoint> centres);
