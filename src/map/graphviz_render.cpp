// The build with Graphviz: maps are laid out and drawn by its libraries.
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "map_layout.h"
#include "map_render.h"
#include "map_style.h"
#include "platform/platform.h"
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

std::chrono::seconds seconds(double value) {
  return std::chrono::seconds(static_cast<std::int64_t>(value + 0.5));
}

// The estimates of the progress lines of a large map, from the pace of
// Graphviz here (doc/performance.md has the measurements): right within
// about half on the maps measured, more on a busy machine. sfdp's time grows
// a little faster than the number of sectors.
std::chrono::seconds laying_out_estimate(std::size_t sectors) {
  return seconds(7e-6 * std::pow(static_cast<double>(sectors), 1.3));
}

// A drawing's time goes to the pieces of its circles (a circle, and the
// wedges of a circle of several colours), to its lines and, in a bitmap, to
// its pixels.
std::chrono::seconds drawing_estimate(const MapGraph& map, std::string_view format,
                                      const BitmapSize& bitmap) {
  double pieces = 0;
  for (const MapSector& sector : map.sectors) {
    int colours = sector.port + sector.planet + sector.fighters + !sector.ships.empty();
    pieces += colours > 1 ? 1 + colours : 1;
  }
  double lines = static_cast<double>(map.edges.size());
  if (format == "svg") return seconds(30e-6 * pieces);
  if (format == "pdf") return seconds(70e-6 * pieces + 20e-6 * lines);
  double pixels = bitmap.inches * 96 * bitmap.inches * 96;
  return seconds(12e-6 * pieces + 0.05e-6 * bitmap.line_pixels + 0.15e-6 * pixels);
}

Graph open_graph(std::string name) {
  Graph graph(agopen(text(name), Agdirected, nullptr));
  if (!graph) throw DrawError("draw");
  return graph;
}

// The graph of the picture. With `centres` (one per sector, in the order of
// map.sectors) each sector is pinned where its centre says.
Graph build_graph(const MapGraph& map, const std::vector<MapPoint>* centres) {
  Graph graph = open_graph("korvaxen_map");
  Agraph_t* g = graph.get();
  set_defaults(g, AGNODE, sector_defaults());
  set_defaults(g, AGEDGE, edge_defaults());
  for (const DotAttribute& attribute : graph_attributes(map)) set(g, g, attribute);
  std::string pos = "pos";
  std::string unset;
  Agsym_t* pos_symbol = centres ? agattr(g, AGNODE, text(pos), text(unset)) : nullptr;

  std::vector<Agnode_t*> nodes(SECTOR_NUMBERS, nullptr);
  for (std::size_t i = 0; i < map.sectors.size(); ++i) {
    const MapSector& sector = map.sectors[i];
    std::string name = sector_name(sector.number);
    Agnode_t* node = agnode(g, text(name), 1);
    nodes[sector.number] = node;
    for (const DotAttribute& attribute : sector_attributes(sector)) set(g, node, attribute);
    if (pos_symbol) {
      // In points, as the placing engine reads them; "!" pins the sector.
      char at[64];
      std::snprintf(at, sizeof at, "%.2f,%.2f!", (*centres)[i].x, (*centres)[i].y);
      agxset(node, pos_symbol, at);
    }
  }
  for (const MapEdge& edge : map.edges) {
    Agedge_t* line = agedge(g, nodes[edge.from], nodes[edge.to], nullptr, 1);
    for (const DotAttribute& attribute : edge_attributes(edge)) set(g, line, attribute);
  }
  if (centres) {
    // Graphviz's engine that keeps the sectors where they are and draws
    // straight lines between them; the graph's own layout attribute would
    // choose the engine otherwise, and an overlap setting other than "true"
    // would move them again.
    for (auto [name, value] : {std::pair{"layout", "nop"}, std::pair{"overlap", "true"}}) {
      std::string key = name;
      std::string setting = value;
      agsafeset(g, text(key), text(setting), text(unset));
    }
  }
  return graph;
}

// The most a bitmap's largest side may take, in inches: Graphviz scales a
// larger picture down to it.
void set_size_limit(Agraph_t* graph, double most_inches) {
  char limit[64];
  std::snprintf(limit, sizeof limit, "%.1f,%.1f", most_inches, most_inches);
  std::string name = "size";
  std::string unset;
  agsafeset(graph, text(name), limit, text(unset));
}

std::string sizes_of(const MapGraph& map) {
  return std::to_string(map.sectors.size()) + " sectors and " + std::to_string(map.edges.size()) +
         " lines";
}

// Where sfdp puts the sectors of `map` that `joined` marks (one mark per
// sector, in the order of map.sectors): one centre for each of them, in that
// order, in points. It places the bare graph, the sectors and their lines
// with none of the look: where it puts them does not depend on it, and the
// labels would cost it time. It is given them in placing_order.
std::vector<MapPoint> place_with_sfdp(GVC_t* context, const MapGraph& map,
                                      const std::vector<bool>& joined,
                                      const ProgressLines& progress) {
  Graph graph = open_graph("korvaxen_placement");
  Agraph_t* g = graph.get();
  for (const DotAttribute& attribute : placement_attributes()) set(g, g, attribute);
  std::vector<std::size_t> order = placing_order(map, joined);
  std::vector<Agnode_t*> nodes(SECTOR_NUMBERS, nullptr);
  std::vector<std::uint32_t> rank(SECTOR_NUMBERS, 0);
  for (std::size_t i = 0; i < order.size(); ++i) {
    std::uint16_t number = map.sectors[order[i]].number;
    std::string name = sector_name(number);
    nodes[number] = agnode(g, text(name), 1);
    rank[number] = static_cast<std::uint32_t>(i);
  }
  // The lines in the order of their ends too. A loop of a sector that no
  // line joins to another is left out with its sector.
  std::vector<const MapEdge*> lines;
  lines.reserve(map.edges.size());
  for (const MapEdge& edge : map.edges) {
    if (nodes[edge.from] != nullptr) lines.push_back(&edge);
  }
  std::sort(lines.begin(), lines.end(), [&](const MapEdge* a, const MapEdge* b) {
    return std::pair{rank[a->from], rank[a->to]} < std::pair{rank[b->from], rank[b->to]};
  });
  for (const MapEdge* edge : lines) agedge(g, nodes[edge->from], nodes[edge->to], nullptr, 1);
  {
    ProgressTicker ticker("laying out " + sizes_of(map) + " with sfdp",
                          laying_out_estimate(order.size()), progress);
    // sfdp draws on the C library's rand(), whose state goes on from one
    // layout to the next in a process: seeded as at the process's start,
    // every layout of a map puts its sectors in the same places, a page's
    // and a picture's, in a process of their own or not.
    std::srand(1);
    if (gvLayout(context, g, "sfdp") != 0) throw DrawError("lay out");
  }
  Layout layout(context, g);
  std::vector<MapPoint> centres;
  centres.reserve(order.size());
  for (std::size_t i = 0; i < map.sectors.size(); ++i) {
    if (!joined[i]) continue;
    Agnode_t* node = nodes[map.sectors[i].number];
    centres.push_back({ND_coord(node).x, ND_coord(node).y});
  }
  return centres;
}

// The renderers, named whole: Graphviz would otherwise take the best it can
// load, and draw a different picture when the one wanted fails to load.
std::string renderer_of(std::string_view format) {
  if (format == "svg") return "svg:svg:core";
  return std::string(format) + ":cairo:cairo";
}

// Whether a picture that Graphviz says it drew is whole, as its format ends:
// a renderer whose library runs short may say nothing of it.
bool whole_picture(std::string_view format, std::string_view bytes) {
  if (format == "svg") return bytes.ends_with("</svg>\n");
  if (format == "pdf") return bytes.ends_with("%%EOF\n");
  // A PNG ends with the IEND chunk and its check sum.
  return bytes.ends_with(std::string_view("IEND\xae\x42\x60\x82", 8));
}

// A picture's bytes as Graphviz writes them into a stream, in room that
// grows by half again whenever it is full. (Graphviz's own buffer, of
// gvRenderData, grows a page at a time: a picture of hundreds of megabytes
// took a hundred thousand moves of its mapping, a sixth of an SVG's
// drawing.)
class PictureBytes {
 public:
  PictureBytes() = default;
  PictureBytes(const PictureBytes&) = delete;
  PictureBytes& operator=(const PictureBytes&) = delete;
  ~PictureBytes() { std::free(bytes_); }

  // A stream that writes here, to be closed before the bytes are taken.
  std::FILE* open() {
    cookie_io_functions_t io{nullptr, &PictureBytes::write, nullptr, nullptr};
    return fopencookie(this, "w", io);
  }
  std::string_view bytes() const { return {bytes_, size_}; }
  // Hands the bytes over, to be freed with std::free.
  char* release() { return std::exchange(bytes_, nullptr); }

 private:
  // Writes everything or nothing: a short write makes Graphviz end the
  // drawing child, which the program tells as a drawing that failed, or
  // under a memory limit as running out of memory.
  static ssize_t write(void* cookie, const char* bytes, std::size_t length) {
    auto* self = static_cast<PictureBytes*>(cookie);
    if (length > self->room_ - self->size_) {
      std::size_t room =
          std::max({self->room_ + self->room_ / 2, self->size_ + length, std::size_t{1} << 20});
      void* grown = std::realloc(self->bytes_, room);
      if (grown == nullptr) return 0;
      self->bytes_ = static_cast<char*>(grown);
      self->room_ = room;
    }
    std::memcpy(self->bytes_ + self->size_, bytes, length);
    self->size_ += length;
    return static_cast<ssize_t>(length);
  }

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

// Graphviz's and its libraries' own messages, which the program's own
// message replaces: dropped.
int drop_message(char*) { return 0; }

// Graphviz and the libraries under it need tens of megabytes to start (the
// plugins, the font configuration, threads and their stacks); short of
// them they draw a poorer picture without a word, or abort. So a process
// whose memory is limited makes sure that this much is free before it
// starts them, and then draws a small picture with every font and sign of
// the map, so that each library has what it keeps for the rest of the run
// while that room is still there.
constexpr std::size_t LIBRARY_ROOM = std::size_t{64} << 20;

void make_sure_of_room() {
  // Held in a volatile, so that the compiler keeps the allocation.
  void* volatile room = std::malloc(LIBRARY_ROOM);
  if (room == nullptr) throw std::bad_alloc();
  std::free(room);
}

// A map of two sectors with every sign of the legend.
MapGraph every_sign() {
  MapGraph map;
  MapSector known;
  known.number = 65535;
  known.known = known.port = known.planet = known.fighters = known.mined = true;
  known.ships = {"  Old Jory, w/ 12 ftrs, in Nail"};
  known.trade = TradeLetters{{'S', 'B', 'B'}};
  known.port_text = "Class 3 (SBB)";
  known.centre = known.on_route = known.beyond = true;
  MapSector unknown;
  unknown.number = 1;
  unknown.on_route = true;
  map.sectors = {known, unknown};
  map.edges = {{65535, 1, false, true, true, false}};
  map.known_count = map.unknown_count = map.warp_count = map.beyond_count = 1;
  map.whole = false;
  map.centre = 65535;
  map.route = {65535, 1};
  map.within = 1;
  return map;
}

// Readies the libraries for a picture in `format`, or for a layout alone
// without one.
void start_libraries(GVC_t* context, std::optional<std::string_view> format) {
  Graph graph = build_graph(every_sign(), nullptr);
  if (gvLayout(context, graph.get(), "neato") != 0) throw std::bad_alloc();
  Layout layout(context, graph.get());
  if (!format) return;
  std::string renderer = renderer_of(*format);
  char* bytes = nullptr;
  unsigned int size = 0;
  int failed = gvRenderData(context, graph.get(), text(renderer), &bytes, &size);
  bool whole = failed == 0 && whole_picture(*format, {bytes, size});
  gvFreeRenderData(bytes);
  if (!whole) throw std::bad_alloc();
}

ProgressLines lines_to(std::FILE* progress) {
  return {[progress](std::string_view line) {
    if (progress == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), progress);
    std::fflush(progress);
  }};
}

// Graphviz's context, readied for a picture in `format` or for a layout
// alone.
Context start_graphviz(std::optional<std::string_view> format) {
  // Graphviz's warnings (a picture scaled down to fit a bitmap's limits)
  // and errors are not shown: a failure is told by the program's message.
  // The setting is the library's own, for the whole process.
  agseterrf(drop_message);
  bool limited = platform::memory_is_limited();
  if (limited) make_sure_of_room();
  Context context(gvContext());
  if (!context) throw DrawError("draw");
  if (limited) start_libraries(context.get(), format);
  return context;
}

// A map laid out. Of a small map whose sectors lines all join, the
// picture's graph as neato laid it out, ready to be drawn; of any other the
// sectors' places alone, which the picture's graph pins. `centres` is
// either's, one per sector in the order of map.sectors, in points.
struct LaidOut {
  Graph graph;                     // of a small map laid out by neato
  std::unique_ptr<Layout> layout;  // of `graph`, freed before it
  std::vector<MapPoint> centres;
};

// A small map laid out by neato with its look, which sets the circles'
// sizes that neato keeps apart; `bitmap` sets the picture's size limit
// before that, as Graphviz reads it when it lays out (where the sectors go
// does not depend on it).
LaidOut lay_out_with_neato(GVC_t* context, const MapGraph& map, const ProgressLines& progress,
                           bool bitmap) {
  LaidOut laid;
  laid.graph = build_graph(map, nullptr);
  Agraph_t* g = laid.graph.get();
  if (bitmap) set_size_limit(g, BITMAP_INCHES);
  std::string engine(layout_engine(map));
  {
    ProgressTicker laying("laying out " + sizes_of(map) + " with " + engine, std::nullopt,
                          progress);
    if (gvLayout(context, g, engine.c_str()) != 0) throw DrawError("lay out");
  }
  laid.layout = std::make_unique<Layout>(context, g);
  laid.centres.reserve(map.sectors.size());
  for (const MapSector& sector : map.sectors) {
    std::string name = sector_name(sector.number);
    Agnode_t* node = agnode(g, text(name), 0);
    laid.centres.push_back({ND_coord(node).x, ND_coord(node).y});
  }
  return laid;
}

// The sectors of `map` that `joined` marks and their lines.
MapGraph joined_part(const MapGraph& map, const std::vector<bool>& joined) {
  MapGraph part = map;
  part.sectors.clear();
  std::vector<bool> kept(SECTOR_NUMBERS, false);
  for (std::size_t i = 0; i < map.sectors.size(); ++i) {
    if (!joined[i]) continue;
    part.sectors.push_back(map.sectors[i]);
    kept[map.sectors[i].number] = true;
  }
  // What is left out of the lines: the loops of the sectors left out.
  std::erase_if(part.edges, [&](const MapEdge& edge) { return !kept[edge.from]; });
  return part;
}

// Every sector's centre: `placed` for the sectors that `joined` marks, in
// order, and columns beside them for the rest.
std::vector<MapPoint> with_the_rest_beside(const std::vector<bool>& joined,
                                           const std::vector<MapPoint>& placed) {
  std::vector<MapPoint> beside(joined.size() - placed.size());
  place_beside(placed, beside, SECTOR_SPACING);
  std::vector<MapPoint> centres;
  centres.reserve(joined.size());
  auto next_placed = placed.begin();
  auto next_beside = beside.begin();
  for (bool is_joined : joined) centres.push_back(is_joined ? *next_placed++ : *next_beside++);
  return centres;
}

// The one layout of the picture and of lay_out_map. Of a large map sfdp only
// places the sectors that lines join and they are spread here; of a small
// one neato lays them out. The sectors without any warp stand beside them.
LaidOut lay_out(GVC_t* context, const MapGraph& map, const ProgressLines& progress, bool bitmap) {
  std::vector<bool> joined = joined_sectors(map);
  bool any_joined = std::find(joined.begin(), joined.end(), true) != joined.end();
  LaidOut laid;
  if (layout_engine(map) == "sfdp") {
    std::vector<MapPoint> placed;
    if (any_joined) placed = place_with_sfdp(context, map, joined, progress);
    {
      ProgressTicker spreading("spreading " + std::to_string(placed.size()) + " sectors",
                               std::nullopt, progress);
      spread_circles(placed, SECTOR_SPACING, [&] { spreading.check(); });
    }
    laid.centres = with_the_rest_beside(joined, placed);
    return laid;
  }
  if (std::find(joined.begin(), joined.end(), false) == joined.end()) {
    return lay_out_with_neato(context, map, progress, bitmap);
  }
  std::vector<MapPoint> placed;
  if (any_joined)
    placed = lay_out_with_neato(context, joined_part(map, joined), progress, false).centres;
  laid.centres = with_the_rest_beside(joined, placed);
  return laid;
}

}  // namespace

bool can_draw_pictures() { return true; }

std::vector<MapPoint> lay_out_map(const MapGraph& map, const ProgressLines& progress) {
  Context context = start_graphviz(std::nullopt);
  return lay_out(context.get(), map, progress, false).centres;
}

std::vector<MapPoint> lay_out_map(const MapGraph& map, std::FILE* progress) {
  return lay_out_map(map, lines_to(progress));
}

Picture draw_map(const MapGraph& map, std::string_view format, std::FILE* progress) {
  ProgressLines lines = lines_to(progress);
  Context context = start_graphviz(format);
  LaidOut laid = lay_out(context.get(), map, lines, format == "png");
  std::string drawing = "drawing " + sizes_of(map) + " as " + std::string(format);
  std::unique_ptr<ProgressTicker> ticker;
  Graph pinned;
  std::unique_ptr<Layout> pinned_layout;
  Agraph_t* graph = laid.graph.get();
  if (!graph) {
    // Graphviz draws the sectors where the layout put them. The picture's
    // graph, with every sector's look, and the straight lines that the
    // engine draws between the pinned sectors are part of the drawing's
    // time.
    BitmapSize bitmap = bitmap_size(map, laid.centres);
    ticker =
        std::make_unique<ProgressTicker>(drawing, drawing_estimate(map, format, bitmap), lines);
    pinned = build_graph(map, &laid.centres);
    graph = pinned.get();
    // A bitmap of a large map is scaled down: a full universe drawn at its
    // natural size would take gigabytes of pixels, and many minutes for its
    // lines.
    if (format == "png") set_size_limit(graph, bitmap.most_inches);
    if (gvLayout(context.get(), graph, "nop") != 0) throw DrawError("lay out");
    pinned_layout = std::make_unique<Layout>(context.get(), graph);
  } else {
    ticker = std::make_unique<ProgressTicker>(drawing, std::nullopt, lines);
  }
  std::string renderer = renderer_of(format);
  PictureBytes picture;
  std::FILE* stream = picture.open();
  if (stream == nullptr) throw std::bad_alloc();
  int failed = gvRender(context.get(), graph, text(renderer), stream);
  if (std::fclose(stream) != 0 || failed != 0 || !whole_picture(format, picture.bytes())) {
    throw DrawError("draw");
  }
  std::size_t size = picture.bytes().size();
  return Picture(
      picture.release(), size, [](char* bytes) { std::free(bytes); }, std::move(ticker));
}
