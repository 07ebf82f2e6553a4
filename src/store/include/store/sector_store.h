// The sector store: everything a run learns from a capture.
//
// A SectorStore is one value, made by whoever needs a store (a run, a test):
// the SectorList of SectorNode records, reached through sector_head() and
// sector_tail() (both null exactly when the list is empty), an index by
// number, and the storage of the records and warps. The list owns its
// records; each record owns its texts, its ship lines and the WarpLink
// records of the warps that lead out of it. A WarpLink's `target` is a plain
// reference to the record whose number equals its `target_number`, or null
// while no such record is in the list.
//
// A store is filled by a SectorLoader (sector_loader.h), its builder, which
// hands it back with these invariants holding; no operation here breaks them:
//   1. The list and each warp list are linked both ways, with null ends.
//   2. No two records share a number, and no number is 0.
//   3. Every warp's target is the record of its target_number, or null when
//      there is none.
// Tests check them with verify_store().
//
// A pointer to a record or a warp stays good until the store ends, or until
// a loader renews the record.
//
// A store is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "store/ship_slots.h"
#include "store/text.h"

struct SectorNode;

// One warp out of a sector.
struct WarpLink {
  std::uint16_t target_number = 0;  // as the capture gave it; never 0
  SectorNode* target = nullptr;     // the record of that number, or null
  WarpLink* next = nullptr;         // next warp of the same sector
  WarpLink* prev = nullptr;         // previous warp of the same sector
};

// The record of one sector. The links and the mark fill the first cache
// line and each text one line of its own, so that a display that replaces
// the record touches a run of consecutive lines.
struct alignas(64) SectorNode {
  std::uint16_t number = 0;
  std::uint8_t mined = 0;  // 0 or FLAG_ON
  SectorNode* next = nullptr;
  SectorNode* prev = nullptr;
  WarpLink* warps_head = nullptr;
  WarpLink* warps_tail = nullptr;
  // The loader's own: when the record was last created or renewed, the
  // order in which it links the list.
  std::uint64_t shown = 0;
  Text port;
  Text planet;
  Text fighters;
  // Filled from the first slot upward; the first null slot ends the list.
  ShipSlots ships;
};

inline constexpr std::uint8_t FLAG_ON = 255;

class SectorStore {
 public:
  // An empty store. Raises std::bad_alloc.
  SectorStore();
  SectorStore(SectorStore&& other) noexcept;
  SectorStore& operator=(SectorStore&& other) noexcept;
  SectorStore(const SectorStore&) = delete;
  SectorStore& operator=(const SectorStore&) = delete;
  // Releases every record with its texts and warps.
  ~SectorStore();

  // The ends of the SectorList.
  SectorNode* sector_head() const { return head_; }
  SectorNode* sector_tail() const { return tail_; }
  // The number of records in the list.
  std::size_t size() const { return size_; }

  // Releases every record with its texts and warps: the store is empty, as a
  // new one. Never fails.
  void free_all_sectors();

  // The record numbered `number`, or null. Changes nothing.
  SectorNode* find_sector(std::uint16_t number) const;

  // Relinks the list into ascending order of number, in one pass over the
  // index. Only the links and the list ends change; no record moves in
  // memory, so every target stays valid. Never fails.
  void sort_sectors();

  // The records in list order, for `for (const SectorNode& node : store.sectors())`.
  // Once the list is sorted, the walk asks the processor ahead for the
  // records it is about to reach (a hint that changes nothing): a sorted list
  // is in number order, not in memory order.
  class Sectors;
  Sectors sectors() const;

 private:
  // The loader builds the store: it takes records and warps from the
  // storage, and links the list and sets the targets when it ends.
  friend class SectorLoader;
  struct Storage;

  SectorNode* head_ = nullptr;
  SectorNode* tail_ = nullptr;
  std::size_t size_ = 0;
  bool sorted_ = true;  // the list is in ascending order of number
  std::unique_ptr<Storage> storage_;
};

class SectorStore::Sectors {
 public:
  class Iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = SectorNode;

    Iterator() = default;
    const SectorNode& operator*() const { return *node_; }
    const SectorNode* operator->() const { return node_; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return node_ == other.node_; }

   private:
    friend class Sectors;
    Iterator(const SectorStore* store, const SectorNode* node);
    // Moves a look-ahead on to the next record; null when it found none.
    const SectorNode* look_ahead(std::uint32_t& number) const;
    void step_ahead();

    const SectorNode* node_ = nullptr;
    const SectorStore* store_ = nullptr;
    // The next numbers the two look-aheads look at: one for the records'
    // lines, one, nearer, for their warps, which the first one's lines lead to.
    std::uint32_t records_ahead_ = 0;
    std::uint32_t warps_ahead_ = 0;
  };

  Iterator begin() const { return {store_, store_->head_}; }
  Iterator end() const { return {}; }

 private:
  friend class SectorStore;
  explicit Sectors(const SectorStore* store) : store_(store) {}
  const SectorStore* store_;
};

inline SectorStore::Sectors SectorStore::sectors() const { return Sectors(this); }
