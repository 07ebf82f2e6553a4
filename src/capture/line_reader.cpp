#include "line_reader.h"

#include <algorithm>
#include <cstring>

#include "special_bytes.h"

namespace {
// The most translated bytes one read takes, its line feed included.
constexpr std::size_t LINE_LIMIT = LINE_BUFFER_SIZE - 1;
}  // namespace

LineReader::LineReader(ByteSource& source)
    : source_(&source),
      own_room_(std::make_unique_for_overwrite<char[]>(LARGEST_READ)),
      room_(own_room_.get(), LARGEST_READ),
      read_size_(LARGEST_READ),
      offset_(0) {}

LineReader::LineReader(ByteSource& source, std::uint64_t start, std::span<char> room,
                       std::size_t first_read)
    : source_(&source),
      room_(room),
      read_size_(std::min(first_read, room.size())),
      offset_(start) {}

LineReader::LineReader(std::string_view bytes, std::uint64_t offset, bool cut)
    : cut_at_end_(cut),
      offset_(offset),
      begin_(bytes.data()),
      next_(bytes.data()),
      end_(bytes.data() + bytes.size()) {}

bool LineReader::fill() {
  if (ended_ || cut_) return false;
  if (source_ == nullptr) {
    if (cut_at_end_) {
      cut_ = eof_ = true;
    } else {
      ended_ = true;
    }
    return false;
  }
  offset_ += static_cast<std::uint64_t>(end_ - begin_);
  std::optional<std::size_t> got = source_->read(offset_, room_.first(read_size_));
  read_size_ = std::min(read_size_ * 2, room_.size());
  if (!got) {
    cut_ = eof_ = true;
    return false;
  }
  begin_ = next_ = room_.data();
  end_ = begin_ + *got;
  if (*got != 0) return true;
  ended_ = true;
  return false;
}

namespace {
bool in_range(char c, unsigned char low, unsigned char high) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= low && byte <= high;
}
}  // namespace

// Inline, as is has_data(), which calls it: in a colour terminal's log every
// few bytes are an escape sequence.
[[gnu::always_inline]] inline void LineReader::skip_escape() {
  // Nearly every sequence of a coloured capture is a colour, ESC [ ... m,
  // that lies whole in the piece: passed without asking at every byte
  // whether the piece goes on.
  if (end_ - next_ >= 2 && next_[1] == '[') {
    const char* at = next_ + 2;
    while (at != end_ && in_range(*at, 0x20, 0x3F)) ++at;
    if (at != end_) {
      next_ = in_range(*at, 0x40, 0x7E) ? at + 1 : at;
      return;
    }
  }
  auto within = [this](unsigned char low, unsigned char high) {
    return in_range(*next_, low, high);
  };
  ++next_;  // the ESC
  if (!has_byte()) return;
  if (*next_ == '[') {
    ++next_;
    while (has_byte() && within(0x20, 0x3F)) ++next_;
    if (has_byte() && within(0x40, 0x7E)) ++next_;
  } else if (*next_ == ']') {
    ++next_;
    while (has_byte() && within(0x20, 0x7E)) ++next_;
    if (has_byte() && *next_ == '\x07') ++next_;
  } else if (within(0x20, 0x2F)) {
    while (has_byte() && within(0x20, 0x2F)) ++next_;
    if (has_byte() && within(0x30, 0x7E)) ++next_;
  } else if (within(0x30, 0x7E)) {
    ++next_;
  }
}

inline bool LineReader::has_data() {
  for (;;) {
    if (next_ == end_ && !fill()) return false;
    auto c = static_cast<unsigned char>(*next_);
    // Every byte that needs a decision here lies below 0x1C; text mostly
    // above it.
    if (c > 0x1B) return true;
    if (c == 0x1B) {
      skip_escape();
    } else if ((c | 1) == 0x0F) {
      ++next_;  // shift-out or shift-in
    } else if (c != 0x1A) {
      return true;
    } else {
      ended_ = true;  // the mark stays unread, so position() stands on it
      return false;
    }
  }
}

bool LineReader::read_line(LineBuffer& line) {
  if (!has_data()) {
    eof_ = true;
    return false;
  }
  return view_line(line) || copy_line(line);
}

bool LineReader::view_line(LineBuffer& line) {
  auto available = static_cast<std::size_t>(end_ - next_);
  // A line that one read takes whole ends within LINE_LIMIT + 1 bytes: its
  // content, then a line feed or a CR LF.
  std::size_t window = std::min(LINE_LIMIT + 1, available);
  std::size_t run = special_bytes::ordinary_run(next_, window);
  if (run == window || run + 1 > LINE_LIMIT) return false;
  std::size_t taken = run + 1;
  if (next_[run] == '\r') {
    if (run + 1 == available || next_[run + 1] != '\n') return false;
    taken = run + 2;
  } else if (next_[run] != '\n') {
    return false;
  }
  line.view = next_;
  line.length = run;
  line.may_hold_form_feed = false;
  next_ += taken;
  return true;
}

bool LineReader::copy_line(LineBuffer& line) {
  constexpr std::size_t NO_NUL = LINE_BUFFER_SIZE;
  std::size_t taken = 0;  // translated bytes of this read
  std::size_t stored = 0;
  std::size_t text_length = NO_NUL;
  bool line_feed = false;
  line.view = nullptr;
  line.may_hold_form_feed = false;
  while (taken < LINE_LIMIT && has_data()) {
    if (!special_bytes::is_special(*next_)) {
      // A run of ordinary bytes, within the read's room and the piece.
      std::size_t room = std::min(LINE_LIMIT - taken, static_cast<std::size_t>(end_ - next_));
      std::size_t run = special_bytes::ordinary_run(next_, room);
      char* to = line.bytes.data() + stored;
      // The runs between a coloured capture's sequences are short, and a
      // copy of a fixed SHORT_RUN bytes takes them far quicker than one of
      // their own length; the bytes behind the run are written over later.
      constexpr std::size_t SHORT_RUN = 32;
      if (run <= SHORT_RUN && static_cast<std::size_t>(end_ - next_) >= SHORT_RUN &&
          line.bytes.size() - stored >= SHORT_RUN) {
        std::memcpy(to, next_, SHORT_RUN);
      } else {
        std::memcpy(to, next_, run);
      }
      stored += run;
      taken += run;
      next_ += run;
      continue;
    }
    char c = *next_++;
    if (c == '\n') {
      ++taken;
      line_feed = true;
      break;
    }
    // Only a CR that the data shows to be followed by a line feed is dropped.
    if (c == '\r' && has_data() && *next_ == '\n') continue;
    if (c == '\0' && text_length == NO_NUL) text_length = stored;
    if (c == '\f') line.may_hold_form_feed = true;
    line.bytes[stored++] = c;
    ++taken;
  }
  // A piece or a last line: the indicator tells whether any data follows.
  if (!line_feed && !has_data()) eof_ = true;
  if (cut_) return false;
  line.length = std::min(stored, text_length);
  return true;
}
