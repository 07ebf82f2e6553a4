// SectorBatch: the changes that a capture asks of the store, written down as
// bytes in capture order. The format is shared by the capture's parsers,
// which only ever append to a batch, and the loader, which applies it.
//
//   batch     := operation*
//   operation := DISPLAY number length      a display: the record of `number`
//                display-op*                is renewed, or created when there
//                                           is none, and the display-ops that
//                                           follow fill it; `length` is their
//                                           size in bytes, so that a reader
//                                           can pass the whole display by
//              | REPORT_SECTOR number       a report line: the record of
//                                           `number` is found, or created;
//              | REPORT_MINE number           then marked mined,
//              | REPORT_FIGHTERS number text  given these fighters,
//              | REPORT_PLANET number text    this planet unless it has one,
//              | REPORT_PORT number text      this port unless it has one
//   display-op := PORT text | PLANET text | FIGHTERS text
//              | SHIP slot text             ship line `slot` (below MAX_SHIPS)
//              | MINED                      the mine warning
//              | WARP number                one more warp, to `number`
//   number    := u16, never 0
//   length    := u32
//   slot      := u8
//   text      := size:u16 byte[size]
//
// Every operation begins with its kind in one byte (BatchOp); the numbers
// are in the machine's byte order, since a batch never leaves the process.
// A batch begins where a block of the capture begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

enum class BatchOp : std::uint8_t {
  DISPLAY,
  PORT,
  PLANET,
  FIGHTERS,
  SHIP,
  MINED,
  WARP,
  REPORT_SECTOR,
  REPORT_MINE,
  REPORT_FIGHTERS,
  REPORT_PLANET,
  REPORT_PORT,
};

class SectorBatch {
 public:
  // An empty batch that grows as operations are appended; an append that
  // cannot have the room raises std::bad_alloc and appends nothing.
  SectorBatch() = default;

  // An empty batch with room for `capacity` bytes that never grows: an
  // operation that does not fit is not appended, and overflowed() becomes
  // true (and everything appended after it is dropped too). For a thread
  // that must not allocate. Raises std::bad_alloc when the room cannot be had.
  static SectorBatch with_fixed_capacity(std::size_t capacity);

  SectorBatch(SectorBatch&&) noexcept = default;
  SectorBatch& operator=(SectorBatch&&) noexcept = default;

  void display(std::uint16_t number);
  void port(std::string_view text) { put_display_text(BatchOp::PORT, text); }
  void planet(std::string_view text) { put_display_text(BatchOp::PLANET, text); }
  void fighters(std::string_view text) { put_display_text(BatchOp::FIGHTERS, text); }
  void ship(std::size_t slot, std::string_view text);
  void mined();
  void warp(std::uint16_t number);
  void report_sector(std::uint16_t number) { put_report(BatchOp::REPORT_SECTOR, number, nullptr); }
  void report_mine(std::uint16_t number) { put_report(BatchOp::REPORT_MINE, number, nullptr); }
  void report_fighters(std::uint16_t number, std::string_view text) {
    put_report(BatchOp::REPORT_FIGHTERS, number, &text);
  }
  void report_planet(std::uint16_t number, std::string_view text) {
    put_report(BatchOp::REPORT_PLANET, number, &text);
  }
  void report_port(std::uint16_t number, std::string_view text) {
    put_report(BatchOp::REPORT_PORT, number, &text);
  }

  std::string_view bytes() const { return {bytes_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool overflowed() const { return overflowed_; }

  // Drops everything from byte `size` on (a place where a block begins), and
  // the overflow with it. Keeps the room.
  void truncate(std::size_t size);
  void clear() { truncate(0); }

 private:
  static constexpr std::size_t NO_DISPLAY = ~std::size_t{0};

  // Room for `bytes` more; false when a fixed batch has none.
  bool reserve(std::size_t bytes) {
    if (!overflowed_ && capacity_ - size_ >= bytes) return true;
    return grow(bytes);
  }
  bool grow(std::size_t bytes);
  void put(BatchOp op) { bytes_[size_++] = static_cast<char>(op); }
  void put_u16(std::uint16_t value) {
    std::memcpy(bytes_.get() + size_, &value, sizeof value);
    size_ += sizeof value;
  }
  void put_text(std::string_view text);
  void put_display_text(BatchOp op, std::string_view text);
  void put_report(BatchOp op, std::uint16_t number, const std::string_view* text);
  // Counts `bytes` appended to the open display into its length.
  void grew_display(std::size_t bytes);

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t open_display_ = NO_DISPLAY;  // where the last DISPLAY begins
  bool fixed_ = false;
  bool overflowed_ = false;
};

// One operation read back from a batch.
struct BatchOperation {
  BatchOp op = BatchOp::DISPLAY;
  std::uint16_t number = 0;  // DISPLAY, WARP and REPORT_*
  std::uint8_t slot = 0;     // SHIP
  std::uint32_t length = 0;  // DISPLAY: the size of its display-ops
  std::string_view text;     // PORT, PLANET, FIGHTERS, SHIP and the REPORT_* with a text
};

// Reads the operations of a batch in order. The texts it gives point into
// the batch's bytes, which must outlive them.
class BatchReader {
 public:
  // Reads `bytes` from `offset` on, a place where a block begins.
  explicit BatchReader(std::string_view bytes, std::size_t offset = 0)
      : at_(bytes.data() + offset), end_(bytes.data() + bytes.size()), begin_(bytes.data()) {}

  // The next operation into `op`; false at the end of the batch.
  bool next(BatchOperation& op);

  // Passes the display-ops of the DISPLAY just read, whose length is given.
  void skip_display(std::uint32_t length) { at_ += length; }

  // The place of the next operation in the batch.
  std::size_t offset() const { return static_cast<std::size_t>(at_ - begin_); }

 private:
  std::uint16_t u16() {
    std::uint16_t value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  std::string_view text() {
    std::size_t size = u16();
    std::string_view bytes(at_, size);
    at_ += size;
    return bytes;
  }

  const char* at_;
  const char* end_;
  const char* begin_;
};

// Inline: the loader calls it for every operation of every batch.
inline bool BatchReader::next(BatchOperation& op) {
  if (at_ == end_) return false;
  op.op = static_cast<BatchOp>(*at_++);
  switch (op.op) {
    case BatchOp::DISPLAY:
      op.number = u16();
      std::memcpy(&op.length, at_, sizeof op.length);
      at_ += sizeof op.length;
      break;
    case BatchOp::PORT:
    case BatchOp::PLANET:
    case BatchOp::FIGHTERS:
      op.text = text();
      break;
    case BatchOp::SHIP:
      op.slot = static_cast<std::uint8_t>(*at_++);
      op.text = text();
      break;
    case BatchOp::MINED:
      break;
    case BatchOp::WARP:
    case BatchOp::REPORT_SECTOR:
    case BatchOp::REPORT_MINE:
      op.number = u16();
      break;
    case BatchOp::REPORT_FIGHTERS:
    case BatchOp::REPORT_PLANET:
    case BatchOp::REPORT_PORT:
      op.number = u16();
      op.text = text();
      break;
  }
  return true;
}
