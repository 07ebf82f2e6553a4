#include "map_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct Bounds {
  double left = 0;
  double bottom = 0;
  double right = 0;
  double top = 0;
};

Bounds bounds_of(std::span<const MapPoint> centres) {
  Bounds box{centres[0].x, centres[0].y, centres[0].x, centres[0].y};
  for (const MapPoint& centre : centres) {
    box.left = std::min(box.left, centre.x);
    box.right = std::max(box.right, centre.x);
    box.bottom = std::min(box.bottom, centre.y);
    box.top = std::max(box.top, centre.y);
  }
  return box;
}

// The box of all but the outermost hundredth of `centres` on each side:
// where the crowd is.
Bounds crowd_bounds(std::span<const MapPoint> centres) {
  std::vector<double> xs;
  std::vector<double> ys;
  xs.reserve(centres.size());
  ys.reserve(centres.size());
  for (const MapPoint& centre : centres) {
    xs.push_back(centre.x);
    ys.push_back(centre.y);
  }
  auto last = static_cast<double>(centres.size() - 1);
  auto low = static_cast<std::ptrdiff_t>(std::floor(0.01 * last));
  auto high = static_cast<std::ptrdiff_t>(std::ceil(0.99 * last));
  auto at = [](std::vector<double>& values, std::ptrdiff_t index) {
    std::nth_element(values.begin(), values.begin() + index, values.end());
    return values[static_cast<std::size_t>(index)];
  };
  return {at(xs, low), at(ys, low), at(xs, high), at(ys, high)};
}

// A box's area; of centres in a line, which have none, that of a square of
// the line's length.
double area_of(const Bounds& box) {
  double width = box.right - box.left;
  double height = box.top - box.bottom;
  if (width > 0 && height > 0) return width * height;
  return std::max(width, height) * std::max(width, height);
}

// The area that `centres` take: their box's, or half as much again as their
// crowd's when that is less. A few centres far out (a piece of the map that
// sfdp set apart) make the box of all of them many times larger than the
// crowd, which, scaled to give each centre its room in that box, would start
// out far too dense; the tails of a round crowd make its box about a third
// larger than the crowd's.
double room_taken(std::span<const MapPoint> centres) {
  return std::min(area_of(bounds_of(centres)), 1.5 * area_of(crowd_bounds(centres)));
}

void scale_about_middle(std::span<MapPoint> centres, double factor) {
  Bounds box = bounds_of(centres);
  double middle_x = (box.left + box.right) / 2;
  double middle_y = (box.bottom + box.top) / 2;
  for (MapPoint& centre : centres) {
    centre.x = middle_x + (centre.x - middle_x) * factor;
    centre.y = middle_y + (centre.y - middle_y) * factor;
  }
}

// The centres sorted into square cells `distance` a side, row by row and in
// a row column by column, so that a centre nearer than `distance` to another
// is in its cell or one of the eight around it. Only the cells that hold
// centres take room, so centres far apart (a piece of the map far from the
// rest) cost no more than centres close together: filling the grid is a
// sort, and the centres of three cells in a row are one run of it.
class CellGrid {
 public:
  void fill(std::span<const MapPoint> centres, double distance) {
    side_ = distance;
    cells_.clear();
    cells_.reserve(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i) {
      cells_.push_back(
          {key(row_of(centres[i]), column_of(centres[i])), static_cast<std::uint32_t>(i)});
    }
    std::sort(cells_.begin(), cells_.end());
  }

  // Calls visit(i, j) once for every pair of centres i and j in one cell or
  // in neighbouring ones, as the grid was filled: each pair from the one
  // that comes first in the grid's order, which finds the other in its own
  // row further on or in the next row.
  template <typename Visit>
  void each_near_pair(Visit visit) const {
    // The first entry of the next row that may neighbour the current cell:
    // as the current cell moves on in the grid's order, so does it.
    std::size_t next_row = 0;
    for (std::size_t at = 0; at < cells_.size(); ++at) {
      std::uint64_t here = cells_[at].first;
      std::int64_t row = static_cast<std::int64_t>(here >> 32) - OFFSET;
      std::int64_t column = static_cast<std::int64_t>(here & 0xffffffffu) - OFFSET;
      std::uint64_t last = key(row, column + 1);
      for (std::size_t k = at + 1; k < cells_.size() && cells_[k].first <= last; ++k) {
        visit(cells_[at].second, cells_[k].second);
      }
      std::uint64_t first = key(row + 1, column - 1);
      last = key(row + 1, column + 1);
      while (next_row < cells_.size() && cells_[next_row].first < first) ++next_row;
      for (std::size_t k = next_row; k < cells_.size() && cells_[k].first <= last; ++k) {
        visit(cells_[at].second, cells_[k].second);
      }
    }
  }

 private:
  // Cells are numbered from 2 - OFFSET to OFFSET - 2 in each direction, so
  // that a key holds a neighbour's number too; a centre beyond them
  // (billions of spacings out) shares the outermost.
  static constexpr std::int64_t OFFSET = std::int64_t{1} << 31;

  std::int64_t cell_index(double coordinate) const {
    double cell = std::floor(coordinate / side_);
    double most = static_cast<double>(OFFSET - 2);
    return static_cast<std::int64_t>(std::clamp(cell, -most, most));
  }
  std::int64_t row_of(const MapPoint& centre) const { return cell_index(centre.y); }
  std::int64_t column_of(const MapPoint& centre) const { return cell_index(centre.x); }
  static std::uint64_t key(std::int64_t row, std::int64_t column) {
    return (static_cast<std::uint64_t>(row + OFFSET) << 32) |
           static_cast<std::uint64_t>(column + OFFSET);
  }

  double side_ = 1;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> cells_;  // cell key, centre
};

// One pass: every pair of centres nearer than `distance`, as the grid finds
// them, is pushed apart to a little more than `distance`. Centres move while
// the pass goes on, so a pass that moves some may miss others; a pass that
// finds none has looked at every centre where it is. Returns whether it
// found any.
bool push_apart(std::span<MapPoint> centres, double distance, CellGrid& grid) {
  grid.fill(centres, distance);
  const double least = distance * distance;
  bool found = false;
  grid.each_near_pair([&](std::size_t i, std::size_t j) {
    MapPoint& a = centres[i];
    MapPoint& b = centres[j];
    double dx = b.x - a.x;
    double dy = b.y - a.y;
    double squared = dx * dx + dy * dy;
    if (squared >= least) return;
    found = true;
    double apart = std::sqrt(squared);
    if (apart < distance * 1e-6) {
      // On top of each other: a direction of their own, the same in every
      // run.
      double angle = 2.399963229728653 * static_cast<double>(i + j);
      dx = std::cos(angle);
      dy = std::sin(angle);
      apart = 0;
    } else {
      dx /= apart;
      dy /= apart;
    }
    // One percent further than needed, so that the pair is not met again at
    // once for a rounding error.
    double push = (distance * 1.01 - apart) / 2;
    a.x -= dx * push;
    a.y -= dy * push;
    b.x += dx * push;
    b.y += dy * push;
  });
  return found;
}

}  // namespace

void spread_circles(std::span<MapPoint> centres, double distance,
                    const std::function<void()>& after_pass) {
  if (centres.size() < 2) return;
  // Centres all in one point need no scaling to start with: the passes push
  // them apart.
  double area = room_taken(centres);
  if (area > 0) {
    double room = SPREAD_ROOM * static_cast<double>(centres.size()) * distance * distance;
    scale_about_middle(centres, std::sqrt(room / area));
  }
  CellGrid grid;
  for (int pass = 1;; ++pass) {
    bool found = push_apart(centres, distance, grid);
    if (after_pass) after_pass();
    if (!found) break;
    // Pushing moves a crowd outward only slowly, one ring a pass; a little
    // more room for all ends it.
    if (pass % SPREAD_PASSES == 0) scale_about_middle(centres, 1.1);
  }
}

std::vector<bool> joined_sectors(const MapGraph& graph) {
  std::vector<bool> joined_number(SECTOR_NUMBERS, false);
  for (const MapEdge& edge : graph.edges) {
    if (edge.from == edge.to) continue;
    joined_number[edge.from] = true;
    joined_number[edge.to] = true;
  }
  std::vector<bool> joined;
  joined.reserve(graph.sectors.size());
  for (const MapSector& sector : graph.sectors) joined.push_back(joined_number[sector.number]);
  return joined;
}

std::vector<std::size_t> placing_order(const MapGraph& graph, const std::vector<bool>& joined) {
  // Each sector's lines both ways, as offsets into one array by number.
  std::vector<std::uint32_t> starts(SECTOR_NUMBERS + 1, 0);
  for (const MapEdge& edge : graph.edges) {
    if (edge.from == edge.to) continue;
    ++starts[edge.from + 1];
    ++starts[edge.to + 1];
  }
  for (std::size_t number = 1; number < starts.size(); ++number)
    starts[number] += starts[number - 1];
  std::vector<std::uint16_t> ends(starts.back());
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (const MapEdge& edge : graph.edges) {
    if (edge.from == edge.to) continue;
    ends[next[edge.from]++] = edge.to;
    ends[next[edge.to]++] = edge.from;
  }
  std::vector<std::uint32_t> index_of(SECTOR_NUMBERS, 0);
  for (std::size_t i = 0; i < graph.sectors.size(); ++i) {
    index_of[graph.sectors[i].number] = static_cast<std::uint32_t>(i);
  }
  std::vector<bool> reached(graph.sectors.size(), false);
  std::vector<std::size_t> order;
  for (std::size_t first = 0; first < graph.sectors.size(); ++first) {
    if (!joined[first] || reached[first]) continue;
    reached[first] = true;
    order.push_back(first);
    // The order itself is the queue: the loop goes on over what it adds.
    for (std::size_t at = order.size() - 1; at < order.size(); ++at) {
      std::uint16_t number = graph.sectors[order[at]].number;
      for (std::uint32_t k = starts[number]; k < starts[number + 1]; ++k) {
        std::uint32_t other = index_of[ends[k]];
        if (reached[other]) continue;
        reached[other] = true;
        order.push_back(other);
      }
    }
  }
  return order;
}

void place_beside(std::span<const MapPoint> placed, std::span<MapPoint> beside, double distance) {
  if (beside.empty()) return;
  auto square = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(beside.size()))));
  std::size_t rows = square;
  double left = 0;
  double top = 0;
  if (!placed.empty()) {
    Bounds box = bounds_of(placed);
    rows = std::max(rows, static_cast<std::size_t>((box.top - box.bottom) / distance) + 1);
    left = box.right + 2 * distance;
    // A first column that the rest does not fill stands beside the middle
    // of the box, where a round map reaches furthest out.
    std::size_t used = std::min(rows, beside.size());
    top = (box.top + box.bottom) / 2 + static_cast<double>(used - 1) * distance / 2;
  }
  for (std::size_t i = 0; i < beside.size(); ++i) {
    beside[i] = {left + static_cast<double>(i / rows) * distance,
                 top - static_cast<double>(i % rows) * distance};
  }
}

BitmapSize bitmap_size(const MapGraph& graph, std::span<const MapPoint> centres) {
  if (centres.empty()) return {};
  std::vector<std::uint32_t> index(SECTOR_NUMBERS, 0);
  for (std::size_t i = 0; i < graph.sectors.size(); ++i) {
    index[graph.sectors[i].number] = static_cast<std::uint32_t>(i);
  }
  double length = 0;
  for (const MapEdge& edge : graph.edges) {
    const MapPoint& from = centres[index[edge.from]];
    const MapPoint& to = centres[index[edge.to]];
    length += std::hypot(to.x - from.x, to.y - from.y);
  }
  Bounds box = bounds_of(centres);
  // The circles reach half a spacing beyond the outermost centres.
  double side = std::max(box.right - box.left, box.top - box.bottom) + SECTOR_SPACING;
  double pixels = length * 96 / 72;
  // What a limit of BITMAP_INCHES leaves of the picture: the limit alone
  // unless the lines then still take too many pixels.
  double scale = std::min(1.0, BITMAP_INCHES * 72 / side);
  if (pixels * scale <= BITMAP_LINE_PIXELS) {
    return {BITMAP_INCHES, side / 72 * scale, pixels * scale};
  }
  scale = BITMAP_LINE_PIXELS / pixels;
  return {side / 72 * scale, side / 72 * scale, BITMAP_LINE_PIXELS};
}
