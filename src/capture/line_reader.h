// LineReader: the capture's bytes, read forwards once, line by line.
//
// The reader does its own translation of the bytes before they form lines:
//   - first of all, what a terminal consumes and never shows is removed: a
//     capture saved from a terminal's log holds it around the game's words.
//     Shift-out and shift-in (0x0E, 0x0F, which switch the terminal's
//     character set) are removed wherever they stand. At an ESC (0x1B), with
//     the bytes behind it, these escape sequences are removed whole:
//       ESC [, bytes 0x20-0x3F, one byte 0x40-0x7E   (colours, cursor moves)
//       ESC ], bytes 0x20-0x7E, one BEL (0x07)       (a window title)
//       ESC, bytes 0x20-0x2F (one or more), one byte 0x30-0x7E
//       ESC, one byte 0x30-0x7E but [ and ]          (such as ESC 7, ESC M)
//     Where a byte outside these ranges comes before the last one (or the
//     data ends), the bytes before it are removed and that byte is read as
//     usual (an ESC there begins another sequence, a shift-out or shift-in
//     is removed too); an ESC that no byte of these ranges follows is
//     removed alone. Removed bytes are no data and count toward nothing. A
//     capture without the bytes 0x0E, 0x0F and 0x1B reads as if this rule
//     did not exist;
//   - a carriage return directly followed by a line feed is dropped, so
//     CR LF reads as one line feed; any other carriage return is an ordinary
//     byte;
//   - the first 0x1A (the old end-of-file mark of the systems the game ran
//     on) ends the data: neither it nor anything behind it is ever used;
//   - every other byte passes unchanged: BEL, backspace, 0x9B and every byte
//     from 0x80 on are text of the capture's own character set.
// A read takes at most LINE_BUFFER_SIZE - 1 translated bytes and stops after
// a line feed, so a longer line arrives in pieces, each read as a line of its
// own. A NUL ends the text of its line (the bytes behind it still belong to
// the read).
//
// A line that lies whole in the reader's bytes and needs no translation but
// a CR LF is not copied: the LineBuffer is left viewing those bytes (see
// LineBuffer::text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "capture/byte_source.h"

inline constexpr std::size_t LINE_BUFFER_SIZE = 512;

// One line of the capture, or one piece of a longer line, as a LineReader
// left it: at most LINE_BUFFER_SIZE - 1 bytes of translated text, the line
// feed that ended it counted among them but left out of the text.
struct LineBuffer {
  // Left uninitialised: a reader makes one per block it reads, and only the
  // bytes that a read stored are ever looked at.
  std::array<char, LINE_BUFFER_SIZE> bytes;
  // Null while the text is in `bytes`; otherwise the text lies in the
  // reader's own bytes, as read_line left it there (no form feed, no NUL).
  const char* view = nullptr;
  // Bytes up to the first NUL: a NUL ends the line's text for every step
  // after reading, though the bytes behind it were read as part of the line.
  std::size_t length = 0;
  // False only when the reader that filled the buffer saw no form feed in it,
  // which spares strip_line its search; a buffer filled by hand is searched.
  bool may_hold_form_feed = true;

  std::string_view text() const { return {view != nullptr ? view : bytes.data(), length}; }
};

class LineReader {
 public:
  // The most a read from a source takes, in bytes.
  static constexpr std::size_t LARGEST_READ = std::size_t{64} << 10;

  // Reads `source`, which must outlive the reader, from its start, through
  // room of its own of LARGEST_READ bytes. Raises std::bad_alloc when the
  // room cannot be had.
  explicit LineReader(ByteSource& source);

  // Reads `source` from capture offset `start` on (for a source with a size,
  // a place where the caller knows a line to begin) through `room`, which
  // must outlive the reader: the first read takes `first_read` bytes, each
  // later one twice the one before, up to room.size(). A reader that is
  // meant to read a few lines only starts small. REQUIRES: room.size() and
  // first_read are at least LINE_BUFFER_SIZE.
  LineReader(ByteSource& source, std::uint64_t start, std::span<char> room, std::size_t first_read);

  // Reads `bytes`, which stand at capture offset `offset` and must outlive
  // the reader. Without `cut` the data ends with them; with `cut` the capture
  // goes on behind them but this reader has none of it: a read that needs a
  // byte from there is cut (see cut()).
  LineReader(std::string_view bytes, std::uint64_t offset, bool cut);

  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The end-of-file indicator. It becomes true in the read that finds no byte
  // left, and in the read that takes the last byte of the data when the line
  // it returns does not end in a line feed (a full piece included). A read
  // whose line ends in a line feed leaves it false. It is also true once the
  // reader is cut.
  bool eof() const { return eof_; }

  // True once a read needed bytes that could not be had (reading the source
  // failed, or they lie beyond the bytes this reader was given): that read
  // returned false, and what was read since the last place the caller
  // trusts is incomplete.
  bool cut() const { return cut_; }

  // Reads the next line into `line`. Returns false when the data ended
  // before the first byte of a new line (leaving `line` as it was), and when
  // the reader is cut (leaving it unusable). The line's text may view the
  // reader's bytes: it stays good until the next read.
  bool read_line(LineBuffer& line);

  // The offset in the capture of the next byte to read.
  std::uint64_t position() const { return offset_ + static_cast<std::uint64_t>(next_ - begin_); }

 private:
  // Makes an unread byte of the data available, passing the bytes that a
  // terminal does not show before it; false at the end of the data or when
  // cut.
  bool has_data();
  // Makes an unread byte available, whatever it is; false at the end of the
  // bytes or when cut.
  bool has_byte() { return next_ != end_ || fill(); }
  // Reads the source's next bytes; false at the end of the data or when cut.
  bool fill();
  // Passes the escape sequence that begins at the ESC at next_.
  void skip_escape();
  // Points `line` at the next line where it lies whole in the bytes at hand
  // and reads as it stands but for a CR LF; false, consuming nothing,
  // otherwise.
  bool view_line(LineBuffer& line);
  // Copies the next line into `line`, translating as it goes; false when cut.
  bool copy_line(LineBuffer& line);

  ByteSource* source_ = nullptr;  // null for bytes given whole
  std::unique_ptr<char[]> own_room_;
  std::span<char> room_;         // what the source's bytes are read into
  std::size_t read_size_ = 0;    // of the next read from the source
  bool cut_at_end_ = false;      // bytes given whole: the data goes on behind them
  std::uint64_t offset_;         // of begin_ in the capture
  const char* begin_ = nullptr;  // the bytes at hand: begin_ up to end_
  const char* next_ = nullptr;   // first unread byte
  const char* end_ = nullptr;
  bool ended_ = false;  // the data has ended (the source said so, or a 0x1A)
  bool eof_ = false;
  bool cut_ = false;
};
