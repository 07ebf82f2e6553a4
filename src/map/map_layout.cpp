#include "map_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

void scale_about_middle(std::span<MapPoint> centres, double factor) {
  Bounds box = bounds_of(centres);
  double middle_x = (box.left + box.right) / 2;
  double middle_y = (box.bottom + box.top) / 2;
  for (MapPoint& centre : centres) {
    centre.x = middle_x + (centre.x - middle_x) * factor;
    centre.y = middle_y + (centre.y - middle_y) * factor;
  }
}

// The centres sorted into square cells at least `distance` a side, so that
// a centre nearer than `distance` to another is in its cell or one of the
// eight around it.
class CellGrid {
 public:
  void fill(std::span<const MapPoint> centres, double distance) {
    box_ = bounds_of(centres);
    side_ = distance;
    // A few far-flung centres must not make the grid huge: at most about
    // four cells per centre, larger ones if need be.
    double width = box_.right - box_.left;
    double height = box_.top - box_.bottom;
    double cells = (width / side_ + 1) * (height / side_ + 1);
    double most = 4.0 * static_cast<double>(centres.size()) + 16;
    if (cells > most) side_ *= std::sqrt(cells / most);
    columns_ = static_cast<std::size_t>(width / side_) + 1;
    rows_ = static_cast<std::size_t>(height / side_) + 1;
    // A counting sort: the centres of cell c are members_[starts_[c]] up to
    // members_[starts_[c + 1]].
    cell_of_.resize(centres.size());
    starts_.assign(columns_ * rows_ + 1, 0);
    for (std::size_t i = 0; i < centres.size(); ++i) {
      cell_of_[i] = cell(centres[i]);
      ++starts_[cell_of_[i] + 1];
    }
    for (std::size_t c = 1; c < starts_.size(); ++c) starts_[c] += starts_[c - 1];
    members_.resize(centres.size());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    for (std::size_t i = 0; i < centres.size(); ++i) {
      members_[next[cell_of_[i]]++] = static_cast<std::uint32_t>(i);
    }
  }

  // Calls visit(j) for every centre j in the cells around centre i's cell,
  // as the grid was filled.
  template <typename Visit>
  void around(std::size_t i, Visit visit) const {
    std::size_t column = cell_of_[i] % columns_;
    std::size_t row = cell_of_[i] / columns_;
    for (std::size_t r = row > 0 ? row - 1 : 0; r <= std::min(row + 1, rows_ - 1); ++r) {
      std::size_t first = r * columns_ + (column > 0 ? column - 1 : 0);
      std::size_t last = r * columns_ + std::min(column + 1, columns_ - 1);
      for (std::size_t k = starts_[first]; k < starts_[last + 1]; ++k) visit(members_[k]);
    }
  }

 private:
  std::size_t cell(const MapPoint& centre) const {
    auto column = static_cast<std::size_t>((centre.x - box_.left) / side_);
    auto row = static_cast<std::size_t>((centre.y - box_.bottom) / side_);
    return std::min(row, rows_ - 1) * columns_ + std::min(column, columns_ - 1);
  }

  Bounds box_;
  double side_ = 1;
  std::size_t columns_ = 1;
  std::size_t rows_ = 1;
  std::vector<std::uint32_t> cell_of_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> members_;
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
  for (std::size_t i = 0; i < centres.size(); ++i) {
    grid.around(i, [&](std::size_t j) {
      if (j <= i) return;
      MapPoint& a = centres[i];
      MapPoint& b = centres[j];
      double dx = b.x - a.x;
      double dy = b.y - a.y;
      double squared = dx * dx + dy * dy;
      if (squared >= least) return;
      found = true;
      double apart = std::sqrt(squared);
      if (apart < distance * 1e-6) {
        // On top of each other: a direction of their own, the same in
        // every run.
        double angle = 2.399963229728653 * static_cast<double>(i + j);
        dx = std::cos(angle);
        dy = std::sin(angle);
        apart = 0;
      } else {
        dx /= apart;
        dy /= apart;
      }
      // One percent further than needed, so that the pair is not met again
      // at once for a rounding error.
      double push = (distance * 1.01 - apart) / 2;
      a.x -= dx * push;
      a.y -= dy * push;
      b.x += dx * push;
      b.y += dy * push;
    });
  }
  return found;
}

}  // namespace

void spread_circles(std::span<MapPoint> centres, double distance) {
  if (centres.size() < 2) return;
  Bounds box = bounds_of(centres);
  double width = box.right - box.left;
  double height = box.top - box.bottom;
  double area = width * height;
  // Centres in a line have no area; as a square of the line's length they
  // still get room. Centres all in one point need none to start with: the
  // passes push them apart.
  if (area <= 0) area = std::max(width, height) * std::max(width, height);
  if (area > 0) {
    double room = SPREAD_ROOM * static_cast<double>(centres.size()) * distance * distance;
    scale_about_middle(centres, std::sqrt(room / area));
  }
  CellGrid grid;
  for (int pass = 1; push_apart(centres, distance, grid); ++pass) {
    // Pushing moves a crowd outward only slowly, one ring a pass; a little
    // more room for all ends it.
    if (pass % SPREAD_PASSES == 0) scale_about_middle(centres, 1.1);
  }
}

BitmapSize bitmap_size(const MapGraph& graph, std::span<const MapPoint> centres) {
  if (centres.empty()) return {};
  std::vector<std::uint32_t> index(65536, 0);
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
