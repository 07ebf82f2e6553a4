// The map as DOT text, the graph language of Graphviz.
//
// The text is this program's own, written without Graphviz, so that a build
// without it (on Windows) writes the same DOT. It names the layout engine in
// the graph's attributes, so that Graphviz's tools draw it as this program
// would: `dot -Tsvg map.dot` uses that engine, not dot's own layout.
#pragma once

#include <string>

#include "map_graph.h"

// The DOT text of `graph`: a digraph "korvaxen_map" with one line for each
// of the graph's attributes, a line each for the sector and edge defaults,
// one line per sector and one per edge, in the graph's order. Lines end with
// a line feed. Raises std::bad_alloc.
std::string render_dot(const MapGraph& graph);
