// SectorLoader: builds a store, from batches (sector_batch.h) or operation
// by operation, and hands it back whole.
//
// A loader takes a store for its whole life: what the store holds stays,
// ahead in the list of what the loader adds, and the store is not to be used
// until the loader has finished (finish(), or the loader's end, also when an
// exception leaves its scope). Then the store's invariants hold again
// (sector_store.h): the list stands in the order the records were last
// created or renewed, as a capture read line by line leaves it, and every
// warp's target is the record of its number.
//
// In between, the loader keeps only what that needs: every record's texts,
// mark and warp numbers, and when it was last created or renewed (its
// `shown`). Warp targets and list links are left for finish(), which sets
// them all in one pass, so that a display touches only its own record and
// warps. At 65535
// sectors the store is far larger than the processor's caches, and a
// display's own lines are the misses that decide its time; one core can
// only wait for so many at once. So the numbers are split into parts, each
// with records and warps of its own: the parts of one batch can be applied
// at once, each by a thread of its own (apply_part), and each part reads the
// batch a few displays ahead of the one it applies and asks for those lines
// early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "store/sector_store.h"

class SectorLoader {
 public:
  static constexpr std::size_t MAX_PARTS = 4;

  // Loads into `store`, which must outlive the loader, in `parts` parts (1
  // to MAX_PARTS). Raises std::bad_alloc when the loader's own room cannot
  // be had (the store is then untouched).
  explicit SectorLoader(SectorStore& store, std::size_t parts = 1);
  // finish(), when it has not been called.
  ~SectorLoader();
  SectorLoader(const SectorLoader&) = delete;
  SectorLoader& operator=(const SectorLoader&) = delete;

  std::size_t parts() const { return parts_.size(); }

  // The part that loads the record of `number`.
  std::size_t part_of(std::uint16_t number) const {
    // Eight numbers share a line of the index: they go to the same part.
    return (number >> 3) % parts_.size();
  }

  // The record numbered `number`, or null.
  SectorNode* find_sector(std::uint16_t number) const;

  // A new empty record numbered `number`, at the tail of the list.
  // REQUIRES: number != 0 and no record with that number. Raises
  // std::bad_alloc, changing nothing.
  SectorNode* new_sector(std::uint16_t number);

  // Empties `node` (texts, ship lines, mark and warps) and moves it to the
  // tail of the list: the store ends as deleting the record and creating it
  // anew would leave it, every warp that led to it leading to it still.
  // Returns `node`. This is how a later display replaces what was known of a
  // sector. Never fails.
  SectorNode* renew_sector(SectorNode* node);

  // Appends a warp to `target_number` to `node`'s warps. Repeated numbers
  // give repeated warps. REQUIRES: target_number != 0. Raises
  // std::bad_alloc, changing nothing.
  void add_warp(SectorNode* node, std::uint16_t target_number);

  // Carries out the operations of `batch` from byte `offset` on (0, or a
  // place where a block of the capture begins), in order: a DISPLAY renews
  // its sector's record or creates it, the display's texts and mark are set
  // on it and its warps added; a report line finds or creates its sector's
  // record and sets what it tells. Raises std::bad_alloc when storage runs
  // out: the operations before the failing one are applied, that one changed
  // nothing, and failed_at() tells where it begins, so that
  // apply(batch, failed_at()) takes the batch up again once storage has been
  // freed.
  void apply(std::string_view batch, std::size_t offset = 0);

  // The same for the operations of `batch` that belong to part `part` (of
  // the sectors whose part_of() it is), for the batch numbered `sequence`.
  // The parts may be applied at once, each by one thread, if every part is
  // given every batch, in capture order, with sequences that grow. Raises
  // std::bad_alloc as apply() does; failed_at(part) tells where.
  // REQUIRES: the loader is given its batches either through apply_part()
  // alone, or through apply() and the calls above alone (their sequences
  // are the loader's own, apply_part()'s the caller's).
  void apply_part(std::size_t part, std::string_view batch, std::size_t offset,
                  std::uint64_t sequence);

  // Where the operation that raised std::bad_alloc in `part` begins in its
  // batch.
  std::size_t failed_at(std::size_t part = 0) const { return parts_[part].failed_at; }

  // Links the list and sets every warp's target, and gives the store back.
  // The loader takes nothing more. Never fails.
  void finish();

 private:
  // A line of its own each: the parts are applied on several threads.
  struct alignas(64) Part {
    // The record that the display being applied fills.
    SectorNode* display = nullptr;
    std::size_t failed_at = 0;
    // Every record of the part, for finish().
    std::vector<SectorNode*> records;
  };

  SectorNode* create(std::size_t part, std::uint16_t number, std::uint64_t shown);
  void renew(SectorNode* node, std::uint64_t shown);
  void append_warp(std::size_t part, SectorNode* node, std::uint16_t target_number);

  SectorStore& store_;
  SectorStore::Storage& storage_;
  std::vector<Part> parts_;
  // A record's `shown` orders the list that finish() makes: a batch's
  // operations are shown at (sequence << 32) + their place in the batch.
  std::uint64_t sequence_ = 0;  // the last sequence that apply() or a call above used
  bool finished_ = false;
};
