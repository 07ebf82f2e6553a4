// The build without Graphviz: maps are written as DOT only.
#include <cassert>

#include "map_render.h"

bool can_draw_pictures() { return false; }

Picture draw_map(const MapGraph&, std::string_view, std::FILE*) {
  assert(false && "no pictures without Graphviz");
  throw DrawError("draw");
}

std::vector<MapPoint> lay_out_map(const MapGraph&, std::FILE*) {
  // Without Graphviz nothing lays a map out.
  throw DrawError("lay out");
}

std::vector<MapPoint> lay_out_map(const MapGraph&, const ProgressLines&) {
  throw DrawError("lay out");
}
