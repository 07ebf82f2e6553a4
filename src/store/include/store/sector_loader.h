// SectorLoader: builds a store from batches (sector_batch.h) and hands it
// back whole.
//
// A loader takes a store for its whole life: what the store holds stays, and
// the store is not to be used until the loader has finished (finish(), or
// the loader's end, also when an exception leaves its scope). Then the
// store's invariants hold again (sector_store.h): every warp's target is the
// record of its number and the list stands in ascending order.
//
// While loading, a display touches only its own record and warps: the warp
// targets and the list links are left for finish(), which sets them all in
// one pass. So a loader can also be applied in parts: the sector numbers are
// split into `parts()` parts, each with records and warps of its own, and
// the parts of one batch may be applied at once, each by one thread
// (apply_part).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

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

  std::size_t parts() const { return parts_; }

  // The part that loads the record of `number`.
  std::size_t part_of(std::uint16_t number) const {
    // Eight numbers share a line of the index: they go to the same part.
    return (number >> 3) % parts_;
  }

  // The record numbered `number`, or null.
  SectorNode* find_sector(std::uint16_t number) const;

  // Carries out the operations of `batch` from byte `offset` on (0, or a
  // place where an operation begins), in order: a DISPLAY replaces what its
  // sector's record holds, or creates the record, and the display's texts,
  // mark and warps are set on it; a report line finds or creates its
  // sector's record and sets what it tells. Raises std::bad_alloc when
  // storage runs out: the operations before the failing one are applied,
  // that one changed nothing, and failed_at() tells where it begins, so that
  // apply(batch, failed_at()) takes the batch up again once storage has been
  // freed.
  void apply(std::string_view batch, std::size_t offset = 0);

  // The same for the operations of `batch` that belong to part `part` (of
  // the sectors whose part_of() it is). The parts may be applied at once,
  // each by one thread, if every part is given every batch in capture order.
  // Raises std::bad_alloc as apply() does; failed_at(part) tells where.
  void apply_part(std::size_t part, std::string_view batch, std::size_t offset = 0);

  // Where the operation that raised std::bad_alloc in `part` begins in its
  // batch.
  std::size_t failed_at(std::size_t part = 0) const;

  // Sets every warp's target and links the list in ascending order of
  // number, in one walk over the index, and gives the store back. The loader
  // takes nothing more. Never fails.
  void finish();

 private:
  struct Part;

  // A new empty record numbered `number`. REQUIRES: number != 0 and no
  // record with that number. Raises std::bad_alloc, changing nothing.
  SectorNode* new_sector(std::size_t part, std::uint16_t number);
  // Empties `node` (texts, ship lines, mark and warps): the store ends as
  // deleting the record and creating it anew would leave it, every warp that
  // led to it leading to it still. Never fails.
  void renew_sector(std::size_t part, SectorNode* node);
  // Appends a warp to `target_number` to `node`'s warps. Raises
  // std::bad_alloc, changing nothing.
  void add_warp(std::size_t part, SectorNode* node, std::uint16_t target_number);

  SectorStore& store_;
  SectorStore::Storage& storage_;
  std::size_t parts_;
  std::unique_ptr<Part[]> part_state_;
  bool finished_ = false;
};
