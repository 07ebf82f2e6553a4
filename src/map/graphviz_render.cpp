// The build with Graphviz: maps are laid out and drawn by its libraries.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "map_render.h"
#include "map_style.h"
#include "progress_ticker.h"

namespace {

struct ContextCloser {
  void operator()(GVC_t* context) const { gvFreeContext(context); }
};
struct GraphCloser {
  void operator()(Agraph_t* graph) const { agclose(graph); }
};
using Context = std::unique_ptr<GVC_t, ContextCloser>;
using Graph = std::unique_ptr<Agraph_t, GraphCloser>;

// The layout, freed before the graph it belongs to.
class Layout {
 public:
  Layout(GVC_t* context, Agraph_t* graph) : context_(context), graph_(graph) {}
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  ~Layout() { gvFreeLayout(context_, graph_); }

 private:
  GVC_t* context_;
  Agraph_t* graph_;
};

// cgraph takes names and values as char*, though it only reads and copies
// them; each one is handed over as a string of its own.
char* text(std::string& value) { return value.data(); }

void set_defaults(Agraph_t* graph, int kind, const DotAttributes& attributes) {
  for (const DotAttribute& attribute : attributes) {
    std::string name(attribute.name);
    std::string value = attribute.value;
    agattr(graph, kind, text(name), text(value));
  }
}

// Sets an attribute on one object, declaring it first with an empty default
// (which Graphviz reads as unset) when no default declared it.
void set(Agraph_t* graph, void* object, const DotAttribute& attribute) {
  std::string name(attribute.name);
  std::string value = attribute.value;
  std::string unset;
  if (!attribute.html) {
    agsafeset(object, text(name), text(value), text(unset));
    return;
  }
  // The label of the legend is HTML-like; cgraph knows such a string by how
  // it was stored, and setting it keeps it so.
  char* html = agstrdup_html(graph, text(value));
  agsafeset(object, text(name), html, text(unset));
  agstrfree(graph, html);
}

Graph build_graph(const MapGraph& map) {
  std::string graph_name = "korvaxen_map";
  Graph graph(agopen(text(graph_name), Agdirected, nullptr));
  if (!graph) throw DrawError("draw");
  Agraph_t* g = graph.get();
  set_defaults(g, AGNODE, sector_defaults());
  set_defaults(g, AGEDGE, edge_defaults());
  for (const DotAttribute& attribute : graph_attributes(map)) set(g, g, attribute);

  std::vector<Agnode_t*> nodes(65536, nullptr);
  for (const MapSector& sector : map.sectors) {
    std::string name = sector_name(sector.number);
    Agnode_t* node = agnode(g, text(name), 1);
    nodes[sector.number] = node;
    for (const DotAttribute& attribute : sector_attributes(sector)) set(g, node, attribute);
  }
  for (const MapEdge& edge : map.edges) {
    Agedge_t* line = agedge(g, nodes[edge.from], nodes[edge.to], nullptr, 1);
    for (const DotAttribute& attribute : edge_attributes(edge)) set(g, line, attribute);
  }
  return graph;
}

}  // namespace

bool can_draw_pictures() { return true; }

Picture draw_map(const MapGraph& map, std::string_view format) {
  // Warnings, such as a picture scaled down to fit a bitmap's limits, are
  // Graphviz's business; errors still show. The setting is the library's
  // own, for the whole process.
  agseterr(AGERR);
  Context context(gvContext());
  if (!context) throw DrawError("draw");
  Graph graph = build_graph(map);
  if (format == "png") {
    // A bitmap of a large map is scaled down to 100 inches a side, 9600
    // pixels at 96 dots an inch: a full universe drawn at its natural size
    // would take gigabytes of pixels.
    std::string name = "size";
    std::string limit = "100,100";
    std::string unset;
    agsafeset(graph.get(), text(name), text(limit), text(unset));
  }
  std::string engine(layout_engine(map));
  std::string sizes = std::to_string(map.sectors.size()) + " sectors and " +
                      std::to_string(map.edges.size()) + " lines";
  {
    ProgressTicker ticker("laying out " + sizes + " with " + engine);
    if (gvLayout(context.get(), graph.get(), text(engine)) != 0) throw DrawError("lay out");
  }
  Layout layout(context.get(), graph.get());
  ProgressTicker ticker("drawing " + sizes + " as " + std::string(format));
  std::string renderer(format);
  char* bytes = nullptr;
  unsigned int size = 0;
  if (gvRenderData(context.get(), graph.get(), text(renderer), &bytes, &size) != 0) {
    gvFreeRenderData(bytes);
    throw DrawError("draw");
  }
  return Picture(bytes, size, gvFreeRenderData);
}
