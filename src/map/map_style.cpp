#include "map_style.h"

namespace {

// Told apart by people with the common kinds of colour blindness too.
constexpr std::string_view PORT_COLOUR = "#e69f00";      // orange
constexpr std::string_view PLANET_COLOUR = "#009e73";    // bluish green
constexpr std::string_view FIGHTERS_COLOUR = "#d55e00";  // vermilion
constexpr std::string_view SHIPS_COLOUR = "#56b4e9";     // sky blue
constexpr std::string_view UNKNOWN_COLOUR = "#9a9a9a";

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// One entry of the legend, two cells of a row: a sign (a cell with
// `cell_attributes` holding `content`) and what it means.
std::string entry(std::string_view cell_attributes, std::string_view content,
                  std::string_view meaning) {
  std::string cells = "<td width=\"14\" height=\"14\" fixedsize=\"true\"";
  cells += cell_attributes;
  cells += ">";
  cells += content;
  cells += "</td><td align=\"left\">";
  cells += meaning;
  cells += "</td>";
  return cells;
}

std::string swatch(std::string_view colour, std::string_view meaning) {
  return entry(" bgcolor=\"" + std::string(colour) + "\"", "", meaning);
}

// The legend: a heading and the counts, then the signs in two columns of
// four. The heading and the counts are shorter than the rows of signs:
// a row wider than the columns would spread them apart.
std::string legend(const MapGraph& graph) {
  constexpr std::string_view DOUBLE_RING =
      "<table border=\"1\" style=\"rounded\" cellborder=\"1\" cellspacing=\"1\" "
      "cellpadding=\"0\"><tr><td style=\"rounded\" width=\"6\" height=\"6\" "
      "fixedsize=\"true\"></td></tr></table>";
  const std::string GAP = "<td width=\"12\"></td>";
  std::string dashed = " border=\"1\" style=\"dashed\" color=\"";
  dashed += UNKNOWN_COLOUR;
  dashed += "\"";
  std::string text =
      "<table border=\"0\" cellborder=\"0\" cellspacing=\"3\" cellpadding=\"0\">"
      "<tr><td colspan=\"5\" align=\"left\"><b>Known sectors and warps</b></td></tr>"
      "<tr><td colspan=\"5\" align=\"left\">";
  text += counted(graph.known_count, "sector", "sectors") + " known, ";
  text += std::to_string(graph.unknown_count) + " more that a warp leads to, ";
  text += counted(graph.warp_count, "warp", "warps") + "</td></tr>";
  text += "<tr>" + swatch(PORT_COLOUR, "port") + GAP + entry("", DOUBLE_RING, "mined") + "</tr>";
  text += "<tr>" + swatch(PLANET_COLOUR, "planet") + GAP +
          entry(dashed, "", "never displayed, only a warp leads there") + "</tr>";
  text += "<tr>" + swatch(FIGHTERS_COLOUR, "fighters") + GAP +
          entry("", "&#8212;", "warps both ways") + "</tr>";
  text += "<tr>" + swatch(SHIPS_COLOUR, "other ships") + GAP +
          entry("", "&#8594;", "a warp one way") + "</tr>";
  text += "</table>";
  return text;
}

// The number on a white ground, for a circle of coloured wedges, whose
// dividing lines would cross the digits.
std::string number_on_white(std::uint16_t number) {
  return "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\"><tr><td bgcolor=\"white\">" +
         sector_name(number) + "</td></tr></table>";
}

}  // namespace

// Layout times on this machine's synthetic maps (Graphviz 2.42), each sector
// with three warps to random sectors (the hardest kind to lay out):
//
//   sectors   neato    sfdp   (overlap removed: neato "false", sfdp "prism")
//        50   0.02 s   0.02 s
//       400   0.63 s   0.14 s
//       500   0.73 s   0.17 s
//       600   1.31 s   0.26 s
//      1500   7.96 s   0.71 s
//      3000  30.5 s    1.95 s
//     10000      -     8.2 s
//     65535      -   253 s
//
// neato places a small map more evenly and keeps it compact; it is cubic in
// the size and passes a second above 500 sectors, where sfdp takes over.
// Routing the lines around the circles (splines="true") cost neato 1.2 s at
// 50 sectors and 48 s at 200, so lines are straight. sfdp without overlap
// removal is four times faster at full scale but piles the circles on top
// of each other; "scale" removal ran out of 22 GB at 65535 sectors.
std::string_view layout_engine(const MapGraph& graph) {
  return graph.sectors.size() <= LARGE_MAP_SECTORS ? "neato" : "sfdp";
}

DotAttributes graph_attributes(const MapGraph& graph) {
  std::string_view engine = layout_engine(graph);
  DotAttributes attributes = {
      {"layout", std::string(engine)},
      {"overlap", engine == "neato" ? "false" : "prism"},
      {"label", legend(graph), true},
      {"labelloc", "t"},
      {"labeljust", "l"},
      {"fontname", "Helvetica"},
      {"fontsize", "12"},
      {"bgcolor", "white"},
      {"pad", "0.3"},
      // Lines under the circles, not across their numbers.
      {"outputorder", "edgesfirst"},
  };
  // Six points of room around every circle when neato moves them apart.
  if (engine == "neato") attributes.push_back({"sep", "+6"});
  return attributes;
}

DotAttributes sector_defaults() {
  return {
      {"shape", "circle"},
      {"style", "filled"},
      {"fillcolor", "white"},
      {"fontname", "Helvetica"},
      {"fontsize", "10"},
      // One size for every sector: a number of five digits fits.
      {"width", "0.5"},
      {"fixedsize", "true"},
  };
}

DotAttributes edge_defaults() { return {{"color", "#505050"}, {"arrowsize", "0.6"}}; }

DotAttributes sector_attributes(const MapSector& sector) {
  if (!sector.known) {
    return {{"style", "dashed,filled"},
            {"color", std::string(UNKNOWN_COLOUR)},
            {"fontcolor", "#707070"}};
  }
  std::string colours;
  int count = 0;
  for (auto [seen, colour] :
       {std::pair{sector.port, PORT_COLOUR}, std::pair{sector.planet, PLANET_COLOUR},
        std::pair{sector.fighters, FIGHTERS_COLOUR}, std::pair{sector.ships, SHIPS_COLOUR}}) {
    if (!seen) continue;
    if (count++ > 0) colours += ':';
    colours += colour;
  }
  DotAttributes attributes;
  if (count == 1) {
    attributes.push_back({"fillcolor", colours});
  } else if (count > 1) {
    attributes.push_back({"style", "wedged"});
    attributes.push_back({"fillcolor", colours});
    attributes.push_back({"label", number_on_white(sector.number), true});
  }
  if (sector.mined) attributes.push_back({"peripheries", "2"});
  return attributes;
}

DotAttributes edge_attributes(const MapEdge& edge) {
  if (edge.both_ways) return {{"dir", "none"}};
  if (edge.to_unknown) return {{"style", "dashed"}, {"color", std::string(UNKNOWN_COLOUR)}};
  return {};
}

std::string sector_name(std::uint16_t number) { return std::to_string(number); }
