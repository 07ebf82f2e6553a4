#include "dot_writer.h"

#include "map_style.h"

namespace {

void append_value(std::string& out, const DotAttribute& attribute) {
  if (attribute.html) {
    out += '<';
    out += attribute.value;
    out += '>';
    return;
  }
  out += '"';
  for (char c : attribute.value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// " [a=\"x\", b=\"y\"]", or nothing for no attributes.
void append_list(std::string& out, const DotAttributes& attributes) {
  if (attributes.empty()) return;
  out += " [";
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    if (i > 0) out += ", ";
    out += attributes[i].name;
    out += '=';
    append_value(out, attributes[i]);
  }
  out += ']';
}

}  // namespace

std::string render_dot(const MapGraph& graph) {
  std::string out = "digraph korvaxen_map {\n";
  // The graph's attributes one to a line: the legend alone is a long one.
  for (const DotAttribute& attribute : graph_attributes(graph)) {
    out += "  ";
    out += attribute.name;
    out += '=';
    append_value(out, attribute);
    out += ";\n";
  }
  out += "  node";
  append_list(out, sector_defaults());
  out += ";\n  edge";
  append_list(out, edge_defaults());
  out += ";\n";
  for (const MapSector& sector : graph.sectors) {
    out += "  ";
    out += sector_name(sector.number);
    append_list(out, sector_attributes(sector));
    out += ";\n";
  }
  for (const MapEdge& edge : graph.edges) {
    out += "  ";
    out += sector_name(edge.from);
    out += " -> ";
    out += sector_name(edge.to);
    append_list(out, edge_attributes(edge));
    out += ";\n";
  }
  out += "}\n";
  return out;
}
