#include "map_style.h"

#include <optional>

#include "xml_text.h"

namespace {

// The route's lines and rings, in points.
constexpr std::string_view ROUTE_PEN = "3";
// The centre's circle, in inches; the others' is the default's 0.5.
constexpr std::string_view CENTRE_WIDTH = "0.75";
// What stands beside a sector whose warps lead beyond the picture.
constexpr std::string_view BEYOND_MARK = "<b>+</b>";

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// One entry of the legend, two cells of a row: a sign (a cell `width`
// points wide with `cell_attributes` holding `content`) and what it means.
std::string entry(std::string_view cell_attributes, std::string_view content,
                  std::string_view meaning, int width = 14) {
  std::string cells =
      "<td width=\"" + std::to_string(width) + "\" height=\"14\" fixedsize=\"true\"";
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

std::string in_colour(std::string_view colour, std::string_view content) {
  return "<font color=\"" + std::string(colour) + "\">" + std::string(content) + "</font>";
}

}  // namespace

std::string map_heading(const MapGraph& graph) {
  if (graph.whole) return "Known sectors and warps";
  std::string text = "Known sectors within " + counted(graph.within, "warp", "warps") + " of ";
  if (graph.centre) text += "sector " + sector_name(*graph.centre);
  if (graph.centre && !graph.route.empty()) text += " and of ";
  if (!graph.route.empty()) {
    text += "the route from " + sector_name(graph.route.front()) + " to " +
            sector_name(graph.route.back());
  }
  return text;
}

std::string map_counts(const MapGraph& graph) {
  std::string text = counted(graph.known_count, "sector", "sectors") + " known, ";
  text += std::to_string(graph.unknown_count) + " more that a warp leads to, ";
  text += counted(graph.warp_count, "warp", "warps");
  return text;
}

namespace {

// The legend: a heading and the counts, then the signs in two columns. The
// heading and the counts are shorter than the rows of signs: a row wider
// than the columns would spread them apart.
std::string legend(const MapGraph& graph) {
  constexpr std::string_view DOUBLE_RING =
      "<table border=\"1\" style=\"rounded\" cellborder=\"1\" cellspacing=\"1\" "
      "cellpadding=\"0\"><tr><td style=\"rounded\" width=\"6\" height=\"6\" "
      "fixedsize=\"true\"></td></tr></table>";
  constexpr std::string_view LARGE_RING =
      "<table border=\"1\" style=\"rounded\" cellborder=\"0\" cellspacing=\"0\" "
      "cellpadding=\"0\"><tr><td width=\"12\" height=\"12\" fixedsize=\"true\"></td></tr>"
      "</table>";
  std::string dashed = " border=\"1\" style=\"dashed\" color=\"";
  dashed += UNKNOWN_COLOUR;
  dashed += "\"";
  // In rows of two, the colours on the left.
  std::vector<std::string> entries = {
      swatch(PORT_COLOUR, "port"),
      entry("", DOUBLE_RING, "mined"),
      swatch(PLANET_COLOUR, "planet"),
      entry(dashed, "", "never displayed, only a warp leads there"),
      swatch(FIGHTERS_COLOUR, "fighters, not yours"),
      entry("", "&#8212;", "warps both ways"),
      swatch(PLAYERS_FIGHTERS_COLOUR, "your or your corporation's fighters"),
      entry("", "&#8594;", "a warp one way"),
      swatch(SHIPS_COLOUR, "other ships"),
      entry("", "<font point-size=\"8\">SBB</font>",
            "a port's trade: fuel ore, organics, equipment; S sells, B buys", 20),
  };
  if (!graph.route.empty()) {
    std::size_t warps = graph.route.size() - 1;
    entries.push_back(
        entry("", in_colour(ROUTE_COLOUR, "<font point-size=\"16\"><b>&#8594;</b></font>"),
              "the route from " + sector_name(graph.route.front()) + " to " +
                  sector_name(graph.route.back()) + ", " + counted(warps, "warp", "warps")));
  }
  if (graph.centre) {
    entries.push_back(
        entry("", LARGE_RING, "sector " + sector_name(*graph.centre) + ", the centre"));
  }
  if (graph.beyond_count > 0) {
    entries.push_back(entry("", BEYOND_MARK, "warps lead on beyond this map"));
  }
  std::string text =
      "<table border=\"0\" cellborder=\"0\" cellspacing=\"3\" cellpadding=\"0\">"
      "<tr><td colspan=\"5\" align=\"left\"><b>";
  text += map_heading(graph);
  text += "</b></td></tr><tr><td colspan=\"5\" align=\"left\">";
  text += map_counts(graph) + "</td></tr>";
  for (std::size_t i = 0; i < entries.size(); i += 2) {
    text += "<tr>" + entries[i] + "<td width=\"12\"></td>";
    text += i + 1 < entries.size() ? entries[i + 1] : "<td></td><td></td>";
    text += "</tr>";
  }
  text += "</table>";
  return text;
}

// The label of a sector that needs more than its number: the number (bold
// for the centre) and the port's trade letters under it, on a white ground
// for a circle of coloured wedges, whose dividing lines would cross them.
// Nothing for a sector that the plain number labels.
std::optional<std::string> html_label(const MapSector& sector, bool wedged) {
  if (!wedged && !sector.trade && !sector.centre) return std::nullopt;
  std::string label = "<table border=\"0\" cellspacing=\"0\" cellpadding=\"1\"><tr><td";
  if (wedged) label += " bgcolor=\"white\"";
  label += ">";
  label += sector.centre ? "<b>" + sector_name(sector.number) + "</b>" : sector_name(sector.number);
  if (sector.trade) {
    label += "<br/><font point-size=\"8\">";
    label += sector.trade->text();
    label += "</font>";
  }
  label += "</td></tr></table>";
  return label;
}

// A tooltip is read by Graphviz as a text with escapes, whose backslashes
// it takes away twice over: each backslash of the text is four in the
// value. A newline is the character reference, which the picture keeps.
void append_tooltip_text(std::string& tooltip, std::string_view xml) {
  for (char c : xml) {
    if (c == '\\') {
      tooltip += "\\\\\\\\";
    } else {
      tooltip += c;
    }
  }
}

constexpr std::string_view TOOLTIP_LINE_END = "&#10;";

void append_text_line(std::string& tooltip, std::string_view label, bool there,
                      std::string_view text) {
  if (!there) return;
  tooltip += TOOLTIP_LINE_END;
  tooltip += label;
  if (text.empty()) return;
  tooltip += ": ";
  append_tooltip_text(tooltip, xml_text(text));
}

std::string tooltip(const MapSector& sector) {
  std::string text = "Sector " + sector_name(sector.number);
  if (!sector.known) {
    text += TOOLTIP_LINE_END;
    text += "Never displayed: only a warp leads there";
    return text;
  }
  append_text_line(text, "Port", sector.port, sector.port_text);
  append_text_line(text, "Planet", sector.planet, sector.planet_text);
  append_text_line(text, "Fighters", sector.fighters, sector.fighters_text);
  if (sector.mined) {
    text += TOOLTIP_LINE_END;
    text += "Mined";
  }
  // The lines as the capture gave them, under a heading: a ship whose line
  // the game continued shows as its two lines.
  if (!sector.ships.empty()) {
    text += TOOLTIP_LINE_END;
    text += "Other ships:";
    for (const std::string& ship : sector.ships) {
      text += TOOLTIP_LINE_END;
      append_tooltip_text(text, xml_text(ship));
    }
  }
  if (sector.beyond) {
    text += TOOLTIP_LINE_END;
    text += "Warps lead on beyond this map";
  }
  return text;
}

}  // namespace

std::string_view layout_engine(const MapGraph& graph) {
  return graph.sectors.size() <= LARGE_MAP_SECTORS ? "neato" : "sfdp";
}

namespace {

// sfdp's settings for a large map: a force model of shorter reach than its
// default, which crowds the middle of a large map less, the quicker
// approximation of the forces, and the pieces of the map that no warp joins
// set out in rows, largest first, instead of fitted around each other (which
// took 30 s for 2000 pieces).
constexpr std::pair<std::string_view, std::string_view> SFDP_SETTINGS[] = {
    {"quadtree", "fast"},
    {"repulsiveforce", "4"},
    {"packmode", "array"},
};

}  // namespace

DotAttributes placement_attributes() {
  DotAttributes attributes;
  for (auto [name, value] : SFDP_SETTINGS) attributes.push_back({name, std::string(value)});
  // Where the sectors go is all that is asked: their overlaps are this
  // program's to remove.
  attributes.push_back({"overlap", "true"});
  return attributes;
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
  if (engine == "sfdp") {
    for (auto [name, value] : SFDP_SETTINGS) attributes.push_back({name, std::string(value)});
  }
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
  DotAttributes attributes;
  if (!sector.known) {
    attributes = {{"style", "dashed,filled"},
                  {"color", std::string(sector.on_route ? ROUTE_COLOUR : UNKNOWN_COLOUR)},
                  {"fontcolor", "#707070"}};
    if (sector.on_route) attributes.push_back({"penwidth", std::string(ROUTE_PEN)});
    attributes.push_back({"tooltip", tooltip(sector)});
    return attributes;
  }
  std::string colours;
  int count = 0;
  std::string_view fighters_colour =
      sector.players_fighters ? PLAYERS_FIGHTERS_COLOUR : FIGHTERS_COLOUR;
  for (auto [seen, colour] :
       {std::pair{sector.port, PORT_COLOUR}, std::pair{sector.planet, PLANET_COLOUR},
        std::pair{sector.fighters, fighters_colour},
        std::pair{!sector.ships.empty(), SHIPS_COLOUR}}) {
    if (!seen) continue;
    if (count++ > 0) colours += ':';
    colours += colour;
  }
  bool wedged = count > 1;
  if (count == 1) attributes.push_back({"fillcolor", colours});
  if (wedged) {
    attributes.push_back({"style", "wedged"});
    attributes.push_back({"fillcolor", colours});
  }
  if (std::optional<std::string> label = html_label(sector, wedged)) {
    attributes.push_back({"label", std::move(*label), true});
  }
  if (sector.mined) attributes.push_back({"peripheries", "2"});
  if (sector.centre) attributes.push_back({"width", std::string(CENTRE_WIDTH)});
  if (sector.on_route) {
    attributes.push_back({"color", std::string(ROUTE_COLOUR)});
    attributes.push_back({"penwidth", std::string(ROUTE_PEN)});
  }
  if (sector.beyond) attributes.push_back({"xlabel", std::string(BEYOND_MARK), true});
  attributes.push_back({"tooltip", tooltip(sector)});
  return attributes;
}

DotAttributes edge_attributes(const MapEdge& edge) {
  DotAttributes attributes;
  if (edge.to_unknown) attributes.push_back({"style", "dashed"});
  if (edge.on_route) {
    attributes.push_back({"color", std::string(ROUTE_COLOUR)});
    attributes.push_back({"penwidth", std::string(ROUTE_PEN)});
    attributes.push_back({"arrowsize", "0.8"});
    // A line both ways shows the way the route goes.
    if (edge.both_ways) attributes.push_back({"dir", edge.route_back ? "back" : "forward"});
    return attributes;
  }
  if (edge.both_ways) attributes.push_back({"dir", "none"});
  if (edge.to_unknown) attributes.push_back({"color", std::string(UNKNOWN_COLOUR)});
  return attributes;
}

std::string sector_name(std::uint16_t number) { return std::to_string(number); }
