#include "report/warp_tree.h"

#include <algorithm>

namespace {
constexpr std::size_t INDENT_WRAP = 15;
// No path visits a sector twice, so a walk is never deeper than this.
constexpr std::size_t DEEPEST = 65535;
}  // namespace

WarpTree::WarpTree(std::size_t records) : drawn_(std::make_unique<std::bitset<65536>>()) {
  // A path visits each record once: a walk from a root is never deeper than
  // the store has records.
  std::size_t deepest = std::min(records, DEEPEST) + 1;
  tree_branch_open_.reserve(deepest);
  stack_.reserve(deepest);
}

void WarpTree::draw(ReportStream& out, const SectorNode* root, const TreeGlyphs& glyphs) {
  if (root == nullptr) return;
  out_ = &out;
  glyphs_ = &glyphs;
  drawn_->reset();
  tree_branch_open_.clear();
  stack_.clear();
  walk(root);
}

void WarpTree::walk(const SectorNode* root) {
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
    out_->write("   ");
    out_->write(last ? glyphs_->up_right : glyphs_->vertical_right);
    const SectorNode* target = warp->target;
    if (target == nullptr || (*drawn_)[target->number]) {
      out_->write_number_padded(warp->target_number);
      out_->write(target == nullptr ? "?\n" : "L\n");
      continue;
    }
    tree_branch_open_[depth] = last ? 0 : 1;
    // May push a frame and so invalidate `frame`.
    if (!write_tree_node(target, depth + 1)) tree_branch_open_[depth] = 0;
  }
}

bool WarpTree::write_tree_node(const SectorNode* node, std::size_t depth) {
  (*drawn_)[node->number] = true;
  out_->write_number_padded(node->number);
  if (node->warps_head == nullptr) {
    out_->write(".\n");
    return false;
  }
  out_->write(glyphs_->down_left);
  out_->put('\n');
  // Within the room taken up front: a path is no deeper than the records.
  if (tree_branch_open_.size() <= depth) tree_branch_open_.resize(depth + 1, 0);
  stack_.push_back({depth, node->warps_head});
  return true;
}

void WarpTree::write_tree_indent(std::size_t depth) {
  std::size_t band_start = depth / INDENT_WRAP * INDENT_WRAP;
  out_->repeat('*', depth / INDENT_WRAP);
  for (std::size_t column = band_start; column < depth; ++column) {
    if (tree_branch_open_[column] != 0) {
      out_->write("   ");
      out_->write(glyphs_->vertical);
    } else {
      out_->write("    ");
    }
  }
}

void write_warp_tree(ReportStream& out, const SectorNode* root, const TreeGlyphs& glyphs) {
  if (root == nullptr) return;
  WarpTree(DEEPEST).draw(out, root, glyphs);
}
