// korvaxen-map's own writer of an SVG picture's numbers, in place of
// Graphviz's (see svg_numbers.h).
//
// Graphviz's SVG renderer is a plugin that calls gvprintdouble of its gvc
// library for every coordinate; the program defines the function itself
// and exports it (src/map/CMakeLists.txt), so that the dynamic linker
// binds the plugin's calls to it. It writes the same bytes as Graphviz's, a
// tenth as slowly. Built only with the Graphviz versions whose spelling
// svg_numbers.h follows; with another, Graphviz's own writer runs and the
// picture is the same, only slower. The library's own calls and other
// programs are not affected.
#include <cstddef>

#include "svg_numbers.h"

// A rendering job of gvc (GVJ_t), which only gvc looks into.
struct GVJ_s;

// gvc's writer of a job's bytes, which every renderer plugin calls.
extern "C" std::size_t gvwrite(GVJ_s* job, const char* bytes, std::size_t length);

extern "C" void gvprintdouble(GVJ_s* job, double value) {
  char room[SVG_NUMBER_ROOM];
  std::string_view number = svg_number(value, room);
  gvwrite(job, number.data(), number.size());
}
