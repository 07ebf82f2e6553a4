// LineReader: the capture's bytes, read forwards once, line by line.
//
// The reader does its own translation of the bytes before they form lines:
//   - first of all, a terminal's escape sequences are removed, since a
//     terminal consumes them and never shows them: a capture saved from a
//     colour terminal's log holds them around the game's words. At an ESC
//     (0x1B), with the bytes behind it, these are removed whole:
//       ESC [, bytes 0x20-0x3F, one byte 0x40-0x7E   (colours, cursor moves)
//       ESC ], bytes 0x20-0x7E, one BEL (0x07)       (a window title)
//       ESC, bytes 0x20-0x2F (one or more), one byte 0x30-0x7E
//       ESC, one byte 0x30-0x7E but [ and ]          (such as ESC 7, ESC M)
//     Where a byte outside these ranges comes before the last one (or the
//     data ends), the bytes before it are removed and that byte is read as
//     usual (an ESC there begins another sequence); an ESC that no byte of
//     these ranges follows is removed alone. Removed bytes are no data and
//     count toward nothing. A capture without the byte 0x1B reads as if this
//     rule did not exist;
//   - a carriage return directly followed by a line feed is dropped, so
//     CR LF reads as one line feed; any other carriage return is an ordinary
//     byte;
//   - the first 0x1A (the old end-of-file mark of the systems the game ran
//     on) ends the data: neither it nor anything behind it is ever used;
//   - every other byte passes unchanged: 0x9B and every byte from 0x80 on are
//     text of the capture's own character set.
// A read takes at most LINE_BUFFER_SIZE - 1 translated bytes and stops after
// a line feed, so a longer line arrives in pieces, each read as a line of its
// own. A NUL ends the text of its line (the bytes behind it still belong to
// the read).
//
// The bytes come from a ByteFeed, one piece at a time. A line that lies whole
// in a piece and needs no translation but a CR LF is not copied: the
// LineBuffer is left viewing the piece (see LineBuffer::text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "line_rules.h"

// Where a LineReader's bytes come from: the capture's data, in order, in
// pieces.
class ByteFeed {
 public:
  struct Piece {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint64_t offset = 0;  // of bytes[0] in the capture
  };
  enum class Next {
    PIECE,  // `piece` holds the next bytes, at least one
    END,    // the data ends here
    CUT,    // the bytes that follow cannot be had (they lie beyond what this
            // feed holds, or reading them failed)
  };

  // Gives the next piece of the data, which stays good until the next call.
  virtual Next next(Piece& piece) = 0;

 protected:
  ~ByteFeed() = default;
};

// A feed of bytes held in memory, which end the data.
class MemoryFeed final : public ByteFeed {
 public:
  // `bytes` must outlive the feed; `offset` is where they stand in the capture.
  explicit MemoryFeed(std::string_view bytes, std::uint64_t offset = 0, bool cut = false)
      : bytes_(bytes), offset_(offset), cut_(cut) {}
  Next next(Piece& piece) override;

 private:
  std::string_view bytes_;
  std::uint64_t offset_;
  bool cut_;  // the bytes end short of the data's end
  bool given_ = false;
};

class LineReader {
 public:
  // Reads from `feed`, which must outlive the reader; the feed's first piece
  // stands at capture offset `start`.
  explicit LineReader(ByteFeed& feed, std::uint64_t start = 0) : feed_(feed), offset_(start) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // The end-of-file indicator. It becomes true in the read that finds no byte
  // left, and in the read that takes the last byte of the data when the line
  // it returns does not end in a line feed (a full piece included). A read
  // whose line ends in a line feed leaves it false. It is also true once the
  // reader is cut.
  bool eof() const { return eof_; }

  // True once a read needed bytes that the feed could not give (Next::CUT):
  // that read returned false, and what was read since the last place the
  // caller trusts is incomplete.
  bool cut() const { return cut_; }

  // Reads the next line into `line`. Returns false when the data ended
  // before the first byte of a new line (leaving `line` as it was), and when
  // the reader is cut (leaving it unusable). The line's text may view the
  // feed's piece: it stays good until the next read.
  bool read_line(LineBuffer& line);

  // The offset in the capture of the next byte to read.
  std::uint64_t position() const { return offset_ + static_cast<std::uint64_t>(next_ - begin_); }

 private:
  // Makes an unread byte of the data available, passing the escape
  // sequences before it; false at the end of the data or when cut.
  bool has_data() {
    for (;;) {
      if (next_ == end_ && !fill()) return false;
      if (*next_ != '\x1B') break;
      skip_escape();
    }
    if (*next_ != '\x1A') return true;
    ended_ = true;  // the mark stays unread, so position() stands on it
    return false;
  }
  // Makes an unread byte available, whatever it is; false at the end of the
  // bytes or when cut.
  bool has_byte() { return next_ != end_ || fill(); }
  bool fill();
  // Passes the escape sequence that begins at the ESC at next_.
  void skip_escape();
  // Points `line` at the next line where it lies whole in the piece and reads
  // as it stands but for a CR LF; false, consuming nothing, otherwise.
  bool view_line(LineBuffer& line);
  // Copies the next line into `line`, translating as it goes; false when cut.
  bool copy_line(LineBuffer& line);

  ByteFeed& feed_;
  std::uint64_t offset_;         // of begin_ in the capture
  const char* begin_ = nullptr;  // the piece being read: begin_ up to end_
  const char* next_ = nullptr;   // first unread byte
  const char* end_ = nullptr;
  bool ended_ = false;  // the data has ended (the feed said so, or a 0x1A)
  bool eof_ = false;
  bool cut_ = false;
};
