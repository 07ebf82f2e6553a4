#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "report/report_writer.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

// The tree section of `store`, with the glyphs written as '+' (down-left),
// '|' (vertical-right), '`' (up-right) and '!' (vertical) so that
// expectations stay readable.
std::string draw_tree(const SectorStore& store) {
  std::string bytes;
  ReportStream out(&bytes);
  write_warp_tree(out, store.sector_head(), {"+", "|", "`", "!"});
  out.finish();
  return bytes;
}

SectorStore sorted_store(std::string_view capture) {
  SectorStore store = store_from(capture);
  EXPECT_TRUE(verify_store(store));
  return store;
}

std::string tree_of(std::string_view capture) { return draw_tree(sorted_store(capture)); }

std::string chain(unsigned length, unsigned first = 1) {
  std::string capture;
  for (unsigned k = first; k < first + length; ++k) {
    capture += "Sector: " + std::to_string(k) + "\n";
    if (k + 1 < first + length) capture += "Warps lead to: " + std::to_string(k + 1) + "\n";
    capture += "\n";
  }
  return capture;
}

TEST(WarpTreeTest, SmallTrees) {
  struct Case {
    const char* name;
    std::string capture;
    std::string tree;
  } cases[] = {
      {"empty store", "", ""},
      {"a root without warps", "Sector: 7\nSector: 9\nWarps lead to: 7\n", "007.\n"},
      {"a self warp", "Sector: 7\nWarps lead to: 7\n", "007+\n   `007L\n"},
      {"two warps to one target", "Sector: 1\nWarps lead to: 2, 2\n\nSector: 2\n",
       "001+\n   |002.\n   `002L\n"},
      {"an L into an earlier unrelated branch",
       "Sector: 1\nWarps lead to: 2, 3\n\nSector: 2\nWarps lead to: 4\n\n"
       "Sector: 3\nWarps lead to: 4\n\nSector: 4\n\n",
       "001+\n   |002+\n   !   `004.\n   `003+\n       `004L\n"},
      {"the root is the lowest number, not the first displayed",
       "Sector: 50\nWarps lead to: 10\n\nSector: 10\nWarps lead to: 50\n\n",
       "010+\n   `050+\n       `010L\n"},
      {"five-digit numbers shift the glyph, not the columns",
       "Sector: 12345\nWarps lead to: 54321, 9\n\nSector: 54321\nWarps lead to: 1\n\n",
       "12345+\n   |54321+\n   !   `001?\n   `009?\n"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same_bytes(c.tree, tree_of(c.capture))) << c.name;
  }
}

// The walk marks the sectors it has expanded in room of its own, not in the
// store: a second drawing of the same store starts from nothing expanded.
TEST(WarpTreeTest, DrawingTwiceGivesTheSameTree) {
  SectorStore store = sorted_store(
      chain(5) + "Sector: 2\nWarps lead to: 3, 1, 9\n\nSector: 9\nWarps lead to: 2\n\n");
  std::string first = draw_tree(store);
  EXPECT_EQ(first, draw_tree(store));
  EXPECT_TRUE(verify_store(store));
}

TEST(WarpTreeTest, OpenBranchesShowAcrossBandsOfFifteen) {
  // Sector 1 has a second warp, so its column stays open down the chain until
  // the indentation restarts at depth 15.
  std::string capture = chain(20, 100) + "Sector: 1\nWarps lead to: 100, 5\n\n";
  std::istringstream lines(tree_of(capture));
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) all.push_back(line);
  ASSERT_EQ(all.size(), 22u);
  EXPECT_EQ(all[1], "   |100+");
  EXPECT_EQ(all[15], "   !" + std::string(13 * 4, ' ') + "   `114+");
  EXPECT_EQ(all[16], "*   `115+");
  EXPECT_EQ(all[21], "   `005?");
}

TEST(WarpTreeTest, DeepChainsDrawCompletely) {
  // Deeper than any fixed table, and a chain of every sector number.
  for (unsigned length : {150u, 65535u}) {
    std::string tree = tree_of(chain(length));
    std::size_t lines = static_cast<std::size_t>(std::count(tree.begin(), tree.end(), '\n'));
    ASSERT_EQ(lines, length) << length;
    std::size_t last_start = tree.rfind('\n', tree.size() - 2) + 1;
    std::string last = tree.substr(last_start);
    unsigned depth = length - 2;  // of the sector whose warp the last line draws
    std::string expected = std::string(depth / 15, '*') + std::string(depth % 15 * 4, ' ') +
                           "   `" + (length < 1000 ? "150" : "65535") + ".\n";
    EXPECT_EQ(last, expected) << length;
  }
}

}  // namespace
