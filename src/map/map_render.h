// Drawing the map as a picture.
//
// Graphviz lays the graph out and draws it: its cgraph library holds the
// graph, built with the look of map_style.h, and its gvc library lays it out
// with the engine for its size and renders it. Of a large map sfdp only
// places the sectors that lines join and the program spreads them
// (spread_circles); of any map the sectors without any warp stand beside
// the rest (place_beside), and Graphviz draws them where they are. A build without
// Graphviz (on Windows) has the same functions in render_unavailable.cpp,
// where no picture can be drawn and no map laid out.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "map_graph.h"
#include "map_layout.h"
#include "progress_ticker.h"

// A picture that Graphviz could not lay out or draw; what() says which step.
class DrawError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A drawn picture's bytes, in storage that Graphviz owns until the picture
// ends, and the drawing's progress ticker, if it has one, which ends after
// them: handing hundreds of megabytes on takes a while, and the drawing's
// progress lines go on until its picture is gone.
class Picture {
 public:
  using Release = void (*)(char* bytes);
  Picture(char* bytes, std::size_t size, Release release,
          std::unique_ptr<ProgressTicker> ticker = {})
      : ticker_(std::move(ticker)), bytes_(bytes, release), size_(size) {}
  std::string_view bytes() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<ProgressTicker> ticker_;  // first: it ends last
  std::unique_ptr<char, Release> bytes_;
  std::size_t size_;
};

// True when this build can draw pictures.
bool can_draw_pictures();

// Lays `graph` out and draws it in `format` ("svg", "png" or "pdf"). The
// picture is drawn into memory, not into the map file, because Graphviz
// ends the process when a write of its own fails. While the layout or the
// drawing takes longer than a second, `progress` (when not null) is told
// once a second what runs and for how long, and for a large map about how
// long it takes in all (progress_ticker.h). Graphviz's warnings and errors
// are not shown: a failure is told by what this raises. Raises DrawError
// when the layout or the drawing fails, std::bad_alloc when storage runs
// out. REQUIRES: can_draw_pictures().
Picture draw_map(const MapGraph& graph, std::string_view format, std::FILE* progress);

// The centres of the sectors of `graph` as the picture places them, in points (1/72 inch),
// one per sector in the order of graph.sectors, with y growing upwards as Graphviz has it:
// the same layout as draw_map (the engine for the map's size, the spreading of a large map,
// the sectors without any warp placed beside the rest), without drawing. `progress` as for
// draw_map. Raises DrawError("lay out") when the layout fails, std::bad_alloc when storage
// runs out. REQUIRES: can_draw_pictures().
std::vector<MapPoint> lay_out_map(const MapGraph& graph, std::FILE* progress);

// The same, its progress lines told to `progress`: on its clock, a test sees
// the lines of each step.
std::vector<MapPoint> lay_out_map(const MapGraph& graph, const ProgressLines& progress);
