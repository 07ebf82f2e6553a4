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
//   3. The list stands in ascending order of number.
//   4. Every warp's target is the record of its target_number, or null when
//      there is none.
// Tests check them with verify_store().
//
// A pointer to a record or a warp stays good until the store ends, or until
// a loader replaces what the record holds (a later display of its sector).
//
// A store is used by one thread at a time.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// The record of one sector.
struct SectorNode {
  std::uint16_t number = 0;
  std::uint8_t mined = 0;  // 0 or FLAG_ON
  SectorNode* next = nullptr;
  SectorNode* prev = nullptr;
  WarpLink* warps_head = nullptr;
  WarpLink* warps_tail = nullptr;
  Text port;
  Text planet;
  Text fighters;
  // Filled from the first slot upward; the first null slot ends the list.
  ShipSlots ships;
};

inline constexpr std::uint8_t FLAG_ON = 255;

// Every sector number is below this: numbers are 16-bit, read modulo 65536.
inline constexpr std::size_t SECTOR_NUMBERS = 65536;

// A set of sector numbers, one bit each (8 KiB): `set[number]`.
using SectorSet = std::bitset<SECTOR_NUMBERS>;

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

  // The records in list order: `for (const SectorNode& node : store.sectors())`.
  class Sectors;
  Sectors sectors() const;

 private:
  // The loader builds the store: it takes records and warps from the
  // storage, and sets the targets and links the list when it ends.
  friend class SectorLoader;
  struct Storage;

  SectorNode* head_ = nullptr;
  SectorNode* tail_ = nullptr;
  std::size_t size_ = 0;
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

    void look_ahead();

    const SectorNode* node_ = nullptr;
    const SectorStore* store_ = nullptr;
    // The numbers up to which the walk has asked the processor ahead for the
    // records it is about to reach, and for their warps (sector_store.cpp).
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
