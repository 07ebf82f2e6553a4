#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "report/report_writer.h"

namespace {

constexpr std::size_t INDENT_WRAP = 15;
// No path visits a sector twice, so the walk is never deeper than this.
constexpr std::size_t DEEPEST = 65535;

// A sector whose warps are being drawn, and the next of them to draw.
struct TreeFrame {
  std::size_t depth;
  const WarpLink* warp;
};

class TreeWriter {
 public:
  // Takes all the room the walk can need before anything is written.
  TreeWriter(ReportStream& out, const TreeGlyphs& glyphs)
      : out_(out), glyphs_(glyphs), drawn_(std::make_unique<std::bitset<65536>>()) {
    tree_branch_open_.reserve(DEEPEST + 1);
    stack_.reserve(DEEPEST + 1);
  }

  void draw(const SectorNode* root) {
    write_tree_node(root, 0);
    while (!stack_.empty()) {
      TreeFrame& frame = stack_.back();
      const WarpLink* warp = frame.warp;
      if (warp == nullptr) {
        stack_.pop_back();
        // The expansion that the parent opened for this sector has ended.
        if (!stack_.empty()) tree_branch_open_[stack_.back().depth] = 0;
        continue;
      }
      frame.warp = warp->next;
      std::size_t depth = frame.depth;
      bool last = warp->next == nullptr;
      write_tree_indent(depth);
      out_.write("   ");
      out_.write(last ? glyphs_.up_right : glyphs_.vertical_right);
      const SectorNode* target = warp->target;
      if (target == nullptr || (*drawn_)[target->number]) {
        out_.write_number_padded(warp->target_number);
        out_.write(target == nullptr ? "?\n" : "L\n");
        continue;
      }
      tree_branch_open_[depth] = last ? 0 : 1;
      // May push a frame and so invalidate `frame`.
      if (!write_tree_node(target, depth + 1)) tree_branch_open_[depth] = 0;
    }
  }

 private:
  // Writes the node's own line and marks it drawn; returns true when it has
  // warps to draw, which are then on the stack.
  bool write_tree_node(const SectorNode* node, std::size_t depth) {
    (*drawn_)[node->number] = true;
    out_.write_number_padded(node->number);
    if (node->warps_head == nullptr) {
      out_.write(".\n");
      return false;
    }
    out_.write(glyphs_.down_left);
    out_.put('\n');
    if (tree_branch_open_.size() <= depth) tree_branch_open_.resize(depth + 1, 0);
    stack_.push_back({depth, node->warps_head});
    return true;
  }

  // Each completed band of INDENT_WRAP depths shows as one '*'; each depth of
  // the current band is a column that carries a vertical line while the warp
  // its sector is expanding has further warps still to come.
  void write_tree_indent(std::size_t depth) {
    std::size_t band_start = depth / INDENT_WRAP * INDENT_WRAP;
    out_.repeat('*', depth / INDENT_WRAP);
    for (std::size_t column = band_start; column < depth; ++column) {
      if (tree_branch_open_[column] != 0) {
        out_.write("   ");
        out_.write(glyphs_.vertical);
      } else {
        out_.write("    ");
      }
    }
  }

  ReportStream& out_;
  const TreeGlyphs& glyphs_;
  // The sectors drawn so far, by number: a later warp to one is an "L" line.
  std::unique_ptr<std::bitset<65536>> drawn_;
  // Whether the warp being expanded at each depth has a next one.
  std::vector<std::uint8_t> tree_branch_open_;
  // The walk keeps its own stack: a chain of every sector number would run a
  // recursive walk out of the machine stack.
  std::vector<TreeFrame> stack_;
};

}  // namespace

void write_warp_tree(ReportStream& out, const SectorNode* root, const TreeGlyphs& glyphs) {
  if (root == nullptr) return;
  TreeWriter(out, glyphs).draw(root);
}
