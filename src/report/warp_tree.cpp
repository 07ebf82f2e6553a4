#include "warp_tree.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {
constexpr std::size_t INDENT_WRAP = 15;
// No path visits a sector twice, so a walk is never deeper than this.
constexpr std::size_t DEEPEST = 65535;
}  // namespace

WarpTree::WarpTree(std::size_t records) : drawn_(std::make_unique<SectorSet>()) {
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
    write_warp_start(depth, last ? glyphs_->up_right : glyphs_->vertical_right);
    const SectorNode* target = warp->target;
    // By the warp's own number: a target record drawn already, as most are,
    // is then never read.
    if (target == nullptr || (*drawn_)[warp->target_number]) {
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

void WarpTree::write_warp_start(std::size_t depth, std::string_view connector) {
  out_->repeat('*', depth / INDENT_WRAP);
  // The band's columns and the connector, put together here and written at
  // once: a line has at most INDENT_WRAP - 1 columns, and no glyph is longer
  // than the four bytes of a UTF-8 character.
  std::array<char, INDENT_WRAP*(3 + 4)> start;
  std::string_view vertical = glyphs_->vertical.substr(0, 4);
  std::size_t size = 0;
  auto add = [&](std::string_view glyph) {
    std::memcpy(start.data() + size, "   ", 3);
    std::memcpy(start.data() + size + 3, glyph.data(), glyph.size());
    size += 3 + glyph.size();
  };
  for (std::size_t column = depth / INDENT_WRAP * INDENT_WRAP; column < depth; ++column) {
    add(tree_branch_open_[column] != 0 ? vertical : std::string_view(" "));
  }
  add(connector.substr(0, 4));
  out_->write({start.data(), size});
}

void write_warp_tree(ReportStream& out, const SectorNode* root, const TreeGlyphs& glyphs) {
  if (root == nullptr) return;
  WarpTree(DEEPEST).draw(out, root, glyphs);
}
