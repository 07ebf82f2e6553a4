/*
 * Encodes capture operations as packed bytes in one buffer. Each append first reserves its whole
 * size, so an operation is written completely or not at all. A display starts with length zero,
 * and each operation appended to it adds its own size to that field, found through open_display_,
 * which a report or truncate() resets.
 */
#include "store/sector_batch.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "store/ship_slots.h"

SectorBatch SectorBatch::with_fixed_capacity(std::size_t capacity) {
  SectorBatch batch;
  batch.bytes_ = std::make_unique_for_overwrite<char[]>(capacity);
  batch.capacity_ = capacity;
  batch.fixed_ = true;
  return batch;
}

bool SectorBatch::grow(std::size_t bytes) {
  // The flag latches: reserve() then refuses even operations that would fit, so a fixed batch
  // keeps an unbroken prefix of the capture until truncate().
  if (fixed_ || overflowed_) {
    overflowed_ = true;
    return false;
  }
  // With 4090 of 4096 bytes used, a request for 7 gives max(8192, 4097, 4096) = 8192.
  std::size_t capacity = std::max({capacity_ * 2, size_ + bytes, std::size_t{4096}});
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ != 0) std::memcpy(larger.get(), bytes_.get(), size_);
  bytes_ = std::move(larger);
  capacity_ = capacity;
  return true;
}

void SectorBatch::truncate(std::size_t size) {
  size_ = size;
  overflowed_ = false;
  // Truncation is to the start of a block, so a display that began before
  // it is complete.
  open_display_ = NO_DISPLAY;
}

void SectorBatch::grew_display(std::size_t bytes) {
  assert(open_display_ != NO_DISPLAY);  // a display's operations follow its DISPLAY
  // The length sits behind one kind byte and two number bytes, at no particular alignment, hence
  // the memcpy.
  char* field = bytes_.get() + open_display_ + 3;
  std::uint32_t length;
  std::memcpy(&length, field, sizeof length);
  length += static_cast<std::uint32_t>(bytes);
  std::memcpy(field, &length, sizeof length);
}

void SectorBatch::put_text(std::string_view text) {
  // A text is at most one piece of a line, far below 65536 bytes.
  assert(text.size() <= 0xFFFF);
  put_u16(static_cast<std::uint16_t>(text.size()));
  if (!text.empty()) std::memcpy(bytes_.get() + size_, text.data(), text.size());
  size_ += text.size();
}

void SectorBatch::display(std::uint16_t number) {
  if (!reserve(7)) return;
  open_display_ = size_;
  put(BatchOp::DISPLAY);
  put_u16(number);
  std::uint32_t length = 0;
  std::memcpy(bytes_.get() + size_, &length, sizeof length);
  size_ += sizeof length;
}

void SectorBatch::put_display_text(BatchOp op, std::string_view text) {
  if (!reserve(3 + text.size())) return;
  put(op);
  put_text(text);
  // Kind, size and bytes all count: a five-byte text adds 1 + 2 + 5 = 8.
  grew_display(3 + text.size());
}

void SectorBatch::ship(std::size_t slot, std::string_view text) {
  assert(slot < MAX_SHIPS);
  if (!reserve(4 + text.size())) return;
  put(BatchOp::SHIP);
  bytes_[size_++] = static_cast<char>(slot);
  put_text(text);
  grew_display(4 + text.size());
}

void SectorBatch::mined() {
  if (!reserve(1)) return;
  put(BatchOp::MINED);
  grew_display(1);
}

void SectorBatch::warp(std::uint16_t number) {
  if (!reserve(3)) return;
  put(BatchOp::WARP);
  put_u16(number);
  grew_display(3);
}

void SectorBatch::put_report(BatchOp op, std::uint16_t number, const std::string_view* text) {
  if (!reserve(3 + (text != nullptr ? 2 + text->size() : 0))) return;
  // What follows no longer belongs to the display, so its length must stop growing here.
  open_display_ = NO_DISPLAY;
  put(op);
  put_u16(number);
  if (text != nullptr) put_text(*text);
}
