// ShipSlots: the MAX_SHIPS ship lines of a sector record.
//
// The slots fill from the first upward and the first null slot ends the
// list. Most displays show a few ships or none, so the first INLINE_SLOTS
// live in the record itself and the others in a block of their own that the
// record takes the first time one of them is written and keeps, like a
// text's storage, for the displays that follow. That keeps a record at a
// third of the size it would have with every slot inline: at 65535 sectors
// the records are the bulk of the store's memory, and each page of it must be
// cleared by the kernel when first touched.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "store/text.h"

inline constexpr std::size_t MAX_SHIPS = 20;

class ShipSlots {
 public:
  static constexpr std::size_t INLINE_SLOTS = 4;

  // The slot `index` (< MAX_SHIPS) for reading; a slot whose block the record
  // never took reads as null.
  const Text& operator[](std::size_t index) const {
    if (index < INLINE_SLOTS) return inline_[index];
    return more_ ? (*more_)[index - INLINE_SLOTS] : null_text();
  }

  // The slot `index` (< MAX_SHIPS) for writing. Raises std::bad_alloc when
  // the slot lies in the block and the block cannot be had.
  Text& slot(std::size_t index) {
    if (index < INLINE_SLOTS) return inline_[index];
    if (!more_) more_ = std::make_unique<std::array<Text, MAX_SHIPS - INLINE_SLOTS>>();
    return (*more_)[index - INLINE_SLOTS];
  }

  // Makes every slot null, keeping the texts' storage and the block.
  void clear() {
    for (Text& ship : inline_) {
      if (ship.is_null()) return;
      ship.clear();
    }
    if (!more_) return;
    for (Text& ship : *more_) {
      if (ship.is_null()) return;
      ship.clear();
    }
  }

  // Reading every slot in order, as for an array of MAX_SHIPS texts.
  class Iterator {
   public:
    Iterator(const ShipSlots& slots, std::size_t index) : slots_(&slots), index_(index) {}
    const Text& operator*() const { return (*slots_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const ShipSlots* slots_;
    std::size_t index_;
  };
  Iterator begin() const { return {*this, 0}; }
  Iterator end() const { return {*this, MAX_SHIPS}; }

 private:
  static const Text& null_text() {
    static const Text null{};
    return null;
  }

  std::array<Text, INLINE_SLOTS> inline_;
  std::unique_ptr<std::array<Text, MAX_SHIPS - INLINE_SLOTS>> more_;
};
