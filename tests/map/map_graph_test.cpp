// What the map draws of a store: its sectors, its edges, and its DOT text.
#include "map_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dot_writer.h"
#include "map_style.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"

namespace {

MapGraph graph_of(std::string_view capture) { return describe_map(store_from(capture)); }

// One line per sector, "7 port planet fighters ships mined" with the flags
// it has ("9?" for a sector only a warp leads to) and a line "ship: " for
// each of its ship lines, then one line per edge,
// "2 -- 3" both ways or "2 -> 9?" one way to a sector without a record.
std::string outline(const MapGraph& graph) {
  std::string text;
  for (const MapSector& sector : graph.sectors) {
    text += std::to_string(sector.number);
    if (!sector.known) text += "?";
    if (sector.port) text += " port";
    if (sector.planet) text += " planet";
    if (sector.fighters) text += " fighters";
    if (!sector.ships.empty()) text += " ships";
    if (sector.mined) text += " mined";
    text += "\n";
    for (const std::string& ship : sector.ships) text += "ship: " + ship + "\n";
  }
  for (const MapEdge& edge : graph.edges) {
    text += std::to_string(edge.from) + (edge.both_ways ? " -- " : " -> ") +
            std::to_string(edge.to) + (edge.to_unknown ? "?" : "") + "\n";
  }
  return text;
}

TEST(MapGraphTest, PairsBothWaysAreOneEdgeAndTargetsWithoutRecordsComeLast) {
  MapGraph graph = graph_of(
      "Sector: 7\n"
      "Port: Wick\n"
      "Planet: Ore (L)\n"
      "Warps lead to: 3, 9000, 3, 7\n"
      "\n"
      "Sector: 3\n"
      "Fighters in sector: 40\n"
      "** WARNING! SECTOR IS MINED! **\n"
      "Other Ships:\n"
      "  Old Jory, in Nail of the Long Reach Salvage Guild of the Outer Marches, Second\n"
      "    Fleet\n"
      "  Ilse Marrow, in Husk\n"
      "Warps lead to: 7, 12, 8000\n"
      "\n"
      "Sector: 12\n"
      "Warps lead to: 9000, 2\n"
      "\n"
      "*** Scout Report ***\n"
      "Sector: 2 - defended by 5\n"
      "*** End of Report ***\n");
  EXPECT_TRUE(
      same_bytes("2 fighters\n"
                 "3 fighters ships mined\n"
                 // A ship whose line the game continued is its two lines.
                 "ship:   Old Jory, in Nail of the Long Reach Salvage Guild of the Outer "
                 "Marches, Second\n"
                 "ship:     Fleet\n"
                 "ship:   Ilse Marrow, in Husk\n"
                 "7 port planet\n"
                 "12\n"
                 "8000?\n"
                 "9000?\n"
                 // In the order of the first warp of each pair, sector by sector: the
                 // pair 3 and 7 is met first from 3; 3 -> 12 has no warp back.
                 "3 -- 7\n"
                 "3 -> 12\n"
                 "3 -> 8000?\n"
                 "7 -> 9000?\n"
                 "7 -- 7\n"
                 "12 -> 9000?\n"
                 "12 -> 2\n",
                 outline(graph)));
  EXPECT_EQ(graph.known_count, 4u);
  EXPECT_EQ(graph.unknown_count, 2u);
  // 3 -> 7, 7 -> 3, 3 -> 12, 3 -> 8000, 7 -> 9000, 7 -> 7, 12 -> 9000, 12 -> 2;
  // the second 7 -> 3 is the same warp.
  EXPECT_EQ(graph.warp_count, 8u);
}

TEST(MapGraphTest, AnEmptyStoreIsAnEmptyGraphThatStillHasItsLegend) {
  MapGraph graph = graph_of("");
  EXPECT_TRUE(graph.sectors.empty());
  EXPECT_TRUE(graph.edges.empty());
  std::string dot = render_dot(graph);
  EXPECT_NE(dot.find("0 sectors known, 0 more that a warp leads to, 0 warps"), std::string::npos)
      << dot;
  EXPECT_EQ(dot.substr(dot.size() - 2), "}\n");
}

// Up to LARGE_MAP_SECTORS neato lays the map out and removes the overlaps;
// above, the DOT text names sfdp with the settings it places a large map
// with and its own overlap removal, which Graphviz's tools follow.
TEST(MapGraphTest, TheEngineAndItsSettingsFollowTheSize) {
  std::string capture;
  for (std::size_t number = 1; number <= LARGE_MAP_SECTORS; ++number) {
    capture += "Sector: " + std::to_string(number) + "\nWarps lead to: 1\n\n";
  }
  const std::vector<std::string> sfdp_settings = {
      "\n  quadtree=\"fast\";\n", "\n  repulsiveforce=\"4\";\n", "\n  packmode=\"array\";\n"};
  MapGraph graph = graph_of(capture);
  EXPECT_EQ(layout_engine(graph), "neato");
  std::string dot = render_dot(graph);
  EXPECT_NE(dot.find("\n  layout=\"neato\";\n  overlap=\"false\";\n"), std::string::npos);
  EXPECT_NE(dot.find("\n  sep=\"+6\";\n"), std::string::npos);
  for (const std::string& setting : sfdp_settings) EXPECT_EQ(dot.find(setting), std::string::npos);
  // One warp more to a sector without a record makes one sector more.
  graph = graph_of(capture + "Sector: 1\nWarps lead to: 65535\n\n");
  EXPECT_EQ(layout_engine(graph), "sfdp");
  dot = render_dot(graph);
  EXPECT_NE(dot.find("\n  layout=\"sfdp\";\n  overlap=\"prism\";\n"), std::string::npos);
  EXPECT_EQ(dot.find("\n  sep="), std::string::npos);
  for (const std::string& setting : sfdp_settings) EXPECT_NE(dot.find(setting), std::string::npos);
}

}  // namespace
