// WarpTree: the drawing of the warp tree, with the room its walk needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "report/report_writer.h"

class WarpTree {
 public:
  // Takes all the room a walk over a store of `records` records can need, so
  // that drawing it allocates nothing. Raises std::bad_alloc.
  explicit WarpTree(std::size_t records);

  // Draws the warps reachable from `root` depth first, expanding each sector
  // once; writes nothing when `root` is null. REQUIRES: `root`'s store holds
  // no more records than the room was taken for.
  void draw(ReportStream& out, const SectorNode* root, const TreeGlyphs& glyphs);

 private:
  // A sector whose warps are being drawn, and the next of them to draw.
  struct TreeFrame {
    std::size_t depth;
    const WarpLink* warp;
  };

  void walk(const SectorNode* root);
  // Writes the node's own line and marks it drawn; returns true when it has
  // warps to draw, which are then on the stack.
  bool write_tree_node(const SectorNode* node, std::size_t depth);
  // The start of a warp's line at `depth`, up to its `connector`: each
  // completed band of INDENT_WRAP depths shows as one '*'; each depth of the
  // current band is a column that carries a vertical line while the warp its
  // sector is expanding has further warps still to come.
  void write_warp_start(std::size_t depth, std::string_view connector);

  ReportStream* out_ = nullptr;
  const TreeGlyphs* glyphs_ = nullptr;
  // The sectors drawn so far, by number: a later warp to one is an "L" line.
  std::unique_ptr<SectorSet> drawn_;
  // Whether the warp being expanded at each depth has a next one.
  std::vector<std::uint8_t> tree_branch_open_;
  // The walk keeps its own stack: a chain of every sector number would run a
  // recursive walk out of the machine stack.
  std::vector<TreeFrame> stack_;
};
