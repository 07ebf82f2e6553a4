/*
 * Turns a map graph and the store's sector records into one JSON text, built by appending to a
 * single string from front to back. The heading, counts, route and colours come first, then the
 * sectors as parallel arrays, then the edges. Entry i of each sector array describes
 * graph.sectors[i], so the arrays share one order and one length. Edges name their ends by
 * position in that order, not by sector number.
 */
#include "page_data.h"

#include <array>
#include <string_view>
#include <vector>

#include "chart/danger.h"
#include "cp437.h"
#include "map_style.h"

void append_json_string(std::string& out, std::string_view cp437) {
  constexpr std::string_view HEX = "0123456789abcdef";
  out += '"';
  for (char c : cp437) {
    // Where char is signed, a byte from 0x80 up would be negative, pass the test for control bytes
    // and index HEX out of range.
    auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      append_cp437_character(out, byte);
    }
  }
  out += '"';
}

namespace {

void append_number(std::string& out, long long number) { out += std::to_string(number); }

// Appends `"name":[...]` with one entry per sector, each written by
// `write(out, sector, node)` (node is null for a sector without a record).
template <typename Write>
void append_array(std::string& out, std::string_view name, const MapGraph& graph,
                  const std::vector<const SectorNode*>& nodes, Write write) {
  // The leading comma means that a member must already stand in the object before the first array
  // is appended.
  out += ",\"";
  out += name;
  out += "\":[";
  for (std::size_t i = 0; i < graph.sectors.size(); ++i) {
    if (i > 0) out += ',';
    // REQUIRES: nodes has an entry for each of graph.sectors, in the same order.
    write(out, graph.sectors[i], nodes[i]);
  }
  out += ']';
}

// A missing record and a null text both give null, while a text that is empty but not null gives
// "", so the reader can tell the two apart.
void append_text(std::string& out, const SectorNode* node, const Text SectorNode::*text) {
  if (node == nullptr || (node->*text).is_null()) {
    out += "null";
  } else {
    append_json_string(out, (node->*text).view());
  }
}

std::uint32_t flags_of(const MapSector& sector, const SectorNode* node) {
  std::uint32_t flags = 0;
  if (sector.centre) flags |= PAGE_CENTRE;
  if (sector.on_route) flags |= PAGE_ON_ROUTE;
  if (sector.beyond) flags |= PAGE_BEYOND;
  // The flags above come from the graph alone and hold without a record; is_dangerous below
  // dereferences the node, so this return must come first.
  if (node == nullptr) return flags;
  flags |= PAGE_KNOWN;
  if (sector.port) flags |= PAGE_PORT;
  if (sector.planet) flags |= PAGE_PLANET;
  if (sector.fighters) flags |= PAGE_FIGHTERS;
  if (sector.players_fighters) flags |= PAGE_PLAYERS_FIGHTERS;
  if (!sector.ships.empty()) flags |= PAGE_SHIPS;
  if (sector.mined) flags |= PAGE_MINED;
  if (is_dangerous(*node)) flags |= PAGE_DANGEROUS;
  return flags;
}

}  // namespace

std::string page_data_json(const SectorStore& store, const MapGraph& graph) {
  std::vector<const SectorNode*> nodes;
  nodes.reserve(graph.sectors.size());
  for (const MapSector& sector : graph.sectors) {
    // Looked up once here, so that the arrays below share the pointers; null marks a sector
    // without a record.
    nodes.push_back(sector.known ? store.find_sector(sector.number) : nullptr);
  }
  std::string out;
  // About what a full universe's texts take, so that it grows seldom.
  out.reserve(graph.sectors.size() * 320);
  out += "{\"heading\":";
  append_json_string(out, map_heading(graph));
  out += ",\"counts\":";
  append_json_string(out, map_counts(graph));
  out += graph.whole ? ",\"whole\":true" : ",\"whole\":false";
  out += ",\"centre\":";
  // Zero stands for a map without a centre.
  append_number(out, graph.centre.value_or(0));
  out += ",\"route\":[";
  for (std::size_t i = 0; i < graph.route.size(); ++i) {
    if (i > 0) out += ',';
    append_number(out, graph.route[i]);
  }
  out += "],\"within\":";
  append_number(out, graph.within);
  out += ",\"colours\":{";
  constexpr std::array<std::pair<std::string_view, std::string_view>, 7> COLOURS = {{
      {"port", PORT_COLOUR},
      {"planet", PLANET_COLOUR},
      {"fighters", FIGHTERS_COLOUR},
      {"playersFighters", PLAYERS_FIGHTERS_COLOUR},
      {"ships", SHIPS_COLOUR},
      {"route", ROUTE_COLOUR},
      {"unknown", UNKNOWN_COLOUR},
  }};
  for (std::size_t i = 0; i < COLOURS.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(out, COLOURS[i].first);
    out += ':';
    append_json_string(out, COLOURS[i].second);
  }
  out += '}';

  append_array(
      out, "number", graph, nodes,
      [](std::string& o, const MapSector& s, const SectorNode*) { append_number(o, s.number); });
  append_array(out, "flags", graph, nodes,
               [](std::string& o, const MapSector& s, const SectorNode* node) {
                 append_number(o, flags_of(s, node));
               });
  append_array(out, "trade", graph, nodes,
               [](std::string& o, const MapSector& s, const SectorNode*) {
                 append_json_string(o, s.trade ? std::string_view(s.trade->text()) : "");
               });
  append_array(out, "port", graph, nodes,
               [](std::string& o, const MapSector&, const SectorNode* node) {
                 append_text(o, node, &SectorNode::port);
               });
  append_array(out, "planet", graph, nodes,
               [](std::string& o, const MapSector&, const SectorNode* node) {
                 append_text(o, node, &SectorNode::planet);
               });
  append_array(out, "fighters", graph, nodes,
               [](std::string& o, const MapSector&, const SectorNode* node) {
                 append_text(o, node, &SectorNode::fighters);
               });
  append_array(out, "ships", graph, nodes,
               [](std::string& o, const MapSector& s, const SectorNode*) {
                 // The ships come from the graph's sector, not from the record, so a sector
                 // without any gives an empty list, not null.
                 o += '[';
                 for (std::size_t i = 0; i < s.ships.size(); ++i) {
                   if (i > 0) o += ',';
                   append_json_string(o, s.ships[i]);
                 }
                 o += ']';
               });
  append_array(out, "warps", graph, nodes,
               [](std::string& o, const MapSector&, const SectorNode* node) {
                 o += '[';
                 // Without a record the loop starts at null and the list stays empty.
                 for (const WarpLink* warp = node == nullptr ? nullptr : node->warps_head;
                      warp != nullptr; warp = warp->next) {
                   if (warp != node->warps_head) o += ',';
                   long long target = warp->target_number;
                   // The sign tells whether the warp's target pointer is set: a warp to 214 is
                   // written 214 with it and -214 without.
                   append_number(o, warp->target == nullptr ? -target : target);
                 }
                 o += ']';
               });

  // From sector number to position in the arrays. Numbers not on the map keep 0, which is also the
  // first sector's position, so both ends of an edge must be among graph.sectors.
  std::vector<std::uint32_t> index(SECTOR_NUMBERS, 0);
  for (std::size_t i = 0; i < graph.sectors.size(); ++i) {
    index[graph.sectors[i].number] = static_cast<std::uint32_t>(i);
  }
  out += ",\"edges\":[";
  // The edges are one flat list, three numbers to an edge: a plain two-way edge from position 4 to
  // position 7 adds 4, 7 and EDGE_BOTH_WAYS.
  for (std::size_t i = 0; i < graph.edges.size(); ++i) {
    const MapEdge& edge = graph.edges[i];
    if (i > 0) out += ',';
    std::uint32_t flags = 0;
    if (edge.both_ways) flags |= EDGE_BOTH_WAYS;
    if (edge.to_unknown) flags |= EDGE_TO_UNKNOWN;
    if (edge.on_route) flags |= EDGE_ON_ROUTE;
    if (edge.route_back) flags |= EDGE_ROUTE_BACK;
    append_number(out, index[edge.from]);
    out += ',';
    append_number(out, index[edge.to]);
    out += ',';
    append_number(out, flags);
  }
  out += "]}";
  return out;
}
