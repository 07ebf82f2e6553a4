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
  // Graphviz's reader takes a quoted string's bytes as they are, but for a
  // backslash before a quote, which stands for the quote, and a backslash
  // before a line feed, which joins two lines and stands for nothing: so the
  // quotes are escaped, and a backslash of the value that ends it or comes
  // before a line feed is followed by a joint, lest it escape what follows.
  out += '"';
  const std::string& value = attribute.value;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"') out += '\\';
    out += value[i];
    if (value[i] == '\\' && (i + 1 == value.size() || value[i + 1] == '\n')) out += "\\\n";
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
