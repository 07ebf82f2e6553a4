#include "capture/store_operations.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVAXEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVAXEN_SANITIZED 1
#endif
#endif

#if defined(__SSE2__) && !defined(KORVAXEN_SANITIZED)
#include <emmintrin.h>
#endif

#include "store/sector_store.h"

void OperationWriter::put_bytes(std::string_view bytes) {
  // A text is one piece of a line, so its size fits 16 bits.
  put_u16(static_cast<std::uint16_t>(bytes.size()));
  std::memcpy(block_->bytes.data() + block_->size, bytes.data(), bytes.size());
  block_->size += bytes.size();
}

void OperationWriter::text(std::size_t field, std::string_view bytes) {
  reserve(4 + bytes.size());
  put(static_cast<char>(OP_TEXT));
  put(static_cast<char>(field));
  put_bytes(bytes);
}

void OperationWriter::put_numbered_text(Op op, std::uint16_t number, std::string_view bytes) {
  reserve(5 + bytes.size());
  put(static_cast<char>(op));
  put_u16(number);
  put_bytes(bytes);
}

namespace {

// Copies `size` bytes to `to`, which is aligned to 64 bytes, with stores
// that bypass the cache where the processor has them (SSE2). The sanitizers
// cannot see such stores, so their builds take the plain copy, which they
// check.
void stream_copy(char* to, const char* from, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__) && !defined(KORVAXEN_SANITIZED)
  for (; at + 64 <= size; at += 64) {
    for (std::size_t part = 0; part < 64; part += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + part));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + part), bytes);
    }
  }
  // These stores are not ordered with the others: all of them must be done
  // before the block is handed over.
  _mm_sfence();
#endif
  if (at < size) std::memcpy(to + at, from + at, size - at);
}

}  // namespace

void copy_block_streaming(const OperationBlock& from, OperationBlock& to) {
  to.size = from.size;
  to.display_count = from.display_count;
  stream_copy(to.bytes.data(), from.bytes.data(), from.size);
  stream_copy(reinterpret_cast<char*>(to.displays.data()),
              reinterpret_cast<const char*>(from.displays.data()),
              from.display_count * sizeof from.displays[0]);
}

namespace {

SectorNode* find_or_create_sector(std::uint16_t number) {
  SectorNode* node = find_sector(number);
  return node != nullptr ? node : new_sector(number);
}

Text& display_text(SectorNode* node, std::uint8_t field) {
  switch (field) {
    case FIELD_PORT:
      return node->port;
    case FIELD_PLANET:
      return node->planet;
    case FIELD_FIGHTERS:
      return node->fighters;
    default:
      return node->ships.slot(field - FIELD_FIRST_SHIP);
  }
}

// Reads the operations of a block in order.
class OperationReader {
 public:
  OperationReader(const OperationBlock& block, std::size_t offset)
      : at_(block.bytes.data() + offset), end_(block.bytes.data() + block.size) {}

  bool done() const { return at_ == end_; }
  std::uint8_t u8() { return static_cast<std::uint8_t>(*at_++); }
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

 private:
  const char* at_;
  const char* end_;
};

// A report's planet or port: kept only while the record has none.
void fill_if_null(OperationReader& in, Text SectorNode::*field) {
  SectorNode* node = find_or_create_sector(in.u16());
  std::string_view kept = in.text();
  if ((node->*field).is_null()) (node->*field).assign(kept);
}

// How many displays ahead of the one being applied each prefetch step works.
// Each step follows pointers that the step before fetched, a few displays
// earlier; at 65535 sectors nearly every record that a display renews is out
// of the cache, and so are its list neighbours and its warps.
constexpr std::size_t RECORD_AHEAD = 12;
constexpr std::size_t LINKS_AHEAD = 8;
constexpr std::size_t WARPS_AHEAD = 4;

void prefetch_ahead(const OperationBlock& block, std::size_t display) {
  const std::size_t count = block.display_count;
  if (display + RECORD_AHEAD < count) {
    prefetch_record(find_sector(block.displays[display + RECORD_AHEAD]));
  }
  if (display + LINKS_AHEAD < count) {
    prefetch_record_links(find_sector(block.displays[display + LINKS_AHEAD]));
  }
  if (display + WARPS_AHEAD < count) {
    prefetch_record_warps(find_sector(block.displays[display + WARPS_AHEAD]));
  }
}

}  // namespace

void OperationApplier::apply(const OperationBlock& block, std::size_t offset, std::size_t display) {
  using Op = OperationWriter::Op;
  OperationReader in(block, offset);
  // `display` is the index of the next OP_DISPLAY in block.displays.
  while (!in.done()) {
    auto op = static_cast<Op>(in.u8());
    // Every operation but a display's texts, mark and warps ends the display
    // being applied.
    if (op != Op::OP_TEXT && op != Op::OP_MINED && op != Op::OP_WARP) finish();
    switch (op) {
      case Op::OP_DISPLAY: {
        std::uint16_t number = in.u16();
        prefetch_ahead(block, display++);
        SectorNode* old = find_sector(number);
        display_ = old != nullptr ? renew_sector_for_display(old) : new_sector(number);
        break;
      }
      case Op::OP_TEXT: {
        std::uint8_t field = in.u8();
        display_text(display_, field).assign(in.text());
        break;
      }
      case Op::OP_MINED:
        display_->mined = FLAG_ON;
        break;
      case Op::OP_WARP:
        warps_.push_back(in.u16());
        break;
      case Op::OP_REPORT_MINE:
        find_or_create_sector(in.u16())->mined = FLAG_ON;
        break;
      case Op::OP_REPORT_SECTOR:
        find_or_create_sector(in.u16());
        break;
      case Op::OP_REPORT_FIGHTERS: {
        SectorNode* node = find_or_create_sector(in.u16());
        node->fighters.assign(in.text());
        break;
      }
      case Op::OP_REPORT_PLANET:
        fill_if_null(in, &SectorNode::planet);
        break;
      case Op::OP_REPORT_PORT:
        fill_if_null(in, &SectorNode::port);
        break;
    }
  }
}

void OperationApplier::finish() {
  if (display_ == nullptr) return;
  replace_warps(display_, warps_);
  warps_.clear();
  display_ = nullptr;
}
