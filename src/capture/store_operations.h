// Store operations: the changes that the capture's blocks ask of the store,
// written down as bytes in capture order, so that reading the capture and
// changing the store can run on two threads.
//
// The parsers never look at the store. They write each change they read into
// the current OperationBlock through an OperationWriter; an OperationApplier
// later carries the operations of each block out in the same order. The
// store then ends exactly as it would if the parsers had changed it as they
// read, because nothing that a parser decides depends on what the store holds.
//
// A display is written as OP_DISPLAY (which renews or creates the record)
// followed by the changes that fill it: texts, the mine mark, warps. A report
// line is one operation naming its sector.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "capture/line_rules.h"
#include "store/sector_store.h"

struct SectorNode;

// The texts of a display, in OP_TEXT's field byte.
enum DisplayField : std::uint8_t { FIELD_PORT, FIELD_PLANET, FIELD_FIGHTERS, FIELD_FIRST_SHIP };

// A run of operations. The bytes up to `size` are complete operations;
// `displays` lists the numbers of the OP_DISPLAY operations among them, in
// order, so that the applier can look ahead.
struct OperationBlock {
  // Large enough that handing blocks between threads costs nothing next to
  // the work in them (a usual display takes about 250 bytes).
  static constexpr std::size_t CAPACITY = 64 * 1024;
  static constexpr std::size_t MAX_DISPLAYS = 4096;

  void clear() { size = display_count = 0; }

  std::size_t size = 0;
  std::size_t display_count = 0;
  // Aligned for the copy that hands a block to the store's thread.
  alignas(64) std::array<char, CAPACITY> bytes;
  alignas(64) std::array<std::uint16_t, MAX_DISPLAYS> displays;
};

// Copies the operations of `from` into `to`, which another thread applies
// next. Had the writing thread written into `to` directly, each line it
// wrote would still sit in the other thread's cache from the block's last
// round, and the writer would wait for every one of them to be taken back
// (on some placements of two threads that doubled the reading time). A
// block of the writer's own stays in its own cache, and this copy's stores
// bypass the cache where the processor has such stores.
void copy_block_streaming(const OperationBlock& from, OperationBlock& to);

// Where an OperationWriter sends a block that has no room left.
class OperationSink {
 public:
  // Takes `full` (its `size` bytes are to be applied) and returns an empty
  // (cleared) block to write on into.
  virtual OperationBlock& exchange(OperationBlock& full) = 0;

 protected:
  ~OperationSink() = default;
};

class OperationWriter {
 public:
  // Writes into `first`, which must be cleared.
  OperationWriter(OperationSink& sink, OperationBlock& first) : sink_(sink), block_(&first) {}

  // Replaces any record of `number` (never 0) by a fresh one at the tail of
  // the list; the display operations that follow fill it.
  void display(std::uint16_t number) {
    if (block_->display_count == OperationBlock::MAX_DISPLAYS) next_block();
    put_numbered(OP_DISPLAY, number);
    block_->displays[block_->display_count++] = number;
  }
  // Sets a text of the display's record; `field` is a DisplayField, or
  // FIELD_FIRST_SHIP + i for ship slot i.
  void text(std::size_t field, std::string_view bytes);
  void mined() {
    reserve(1);
    put(static_cast<char>(OP_MINED));
  }
  void warp(std::uint16_t number) { put_numbered(OP_WARP, number); }

  // The report lines: each finds or creates the record of `number`, then
  // marks it mined, sets its fighters, sets its planet or port while that is
  // null, or does nothing more.
  void report_mine(std::uint16_t number) { put_numbered(OP_REPORT_MINE, number); }
  void report_sector(std::uint16_t number) { put_numbered(OP_REPORT_SECTOR, number); }
  void report_fighters(std::uint16_t number, std::string_view bytes) {
    put_numbered_text(OP_REPORT_FIGHTERS, number, bytes);
  }
  void report_planet(std::uint16_t number, std::string_view bytes) {
    put_numbered_text(OP_REPORT_PLANET, number, bytes);
  }
  void report_port(std::uint16_t number, std::string_view bytes) {
    put_numbered_text(OP_REPORT_PORT, number, bytes);
  }

  // Marks the end of a display or of a report line: when the reading fails
  // later, the block is cut back to the last mark (truncate_to_commit), so
  // that the store gets the complete blocks of the capture and no part of the
  // one being read, as when each was applied on reading it.
  void commit() {
    committed_ = block_->size;
    committed_displays_ = block_->display_count;
  }

  // The block being written.
  OperationBlock& block() { return *block_; }
  // Drops what was written behind the last commit() in the current block.
  // A display too long for one block has had its first part handed on
  // already; that part stays.
  void truncate_to_commit() {
    block_->size = committed_;
    block_->display_count = committed_displays_;
  }

 private:
  friend class OperationApplier;
  enum Op : std::uint8_t {
    OP_DISPLAY,
    OP_TEXT,
    OP_MINED,
    OP_WARP,
    OP_REPORT_MINE,
    OP_REPORT_SECTOR,
    OP_REPORT_FIGHTERS,
    OP_REPORT_PLANET,
    OP_REPORT_PORT,
  };

  void reserve(std::size_t bytes) {
    if (OperationBlock::CAPACITY - block_->size < bytes) next_block();
  }
  void next_block() {
    block_ = &sink_.exchange(*block_);
    committed_ = committed_displays_ = 0;
  }
  void put(char c) { block_->bytes[block_->size++] = c; }
  void put_u16(std::uint16_t value) {
    std::memcpy(block_->bytes.data() + block_->size, &value, sizeof value);
    block_->size += sizeof value;
  }
  void put_bytes(std::string_view bytes);
  void put_numbered(Op op, std::uint16_t number) {
    reserve(3);
    put(static_cast<char>(op));
    put_u16(number);
  }
  void put_numbered_text(Op op, std::uint16_t number, std::string_view bytes);

  OperationSink& sink_;
  OperationBlock* block_;
  std::size_t committed_ = 0;
  std::size_t committed_displays_ = 0;
};

// Carries out blocks of operations on the store, one block after the other.
// A display may run on from one block into the next. A display's warps are
// gathered and set when the display ends (replace_warps), so finish() must
// follow the last block. The applier holds a StoreLoading: warp targets are
// set when it is destroyed.
class OperationApplier {
 public:
  // Raises std::bad_alloc when the store runs out of storage; the store is
  // consistent then, with the operations before the failing one applied, but
  // for the warps of the display being applied.
  void apply(const OperationBlock& block) { apply(block, 0, 0); }

  // Applies the operations of `block` from byte `offset` on, where the
  // displays before it are the first `display` of block.displays: a place
  // that a writer's block had between two operations.
  void apply(const OperationBlock& block, std::size_t offset, std::size_t display);

  // Ends the display being applied, if any. Raises std::bad_alloc as apply.
  void finish();

 private:
  StoreLoading loading_;
  SectorNode* display_ = nullptr;     // the record that the display operations fill
  std::vector<std::uint16_t> warps_;  // the display's warps so far
};
