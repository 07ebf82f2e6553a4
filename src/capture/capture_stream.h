// CaptureStream: the capture, read forwards once, line by line.
//
// The stream does its own line-end translation on the bytes of the file: a
// carriage return directly followed by a line feed is dropped, so CR LF reads
// as one line feed; any other carriage return is an ordinary byte; the first
// 0x1A (the old end-of-file mark of the systems the game ran on) ends the
// data, and nothing behind it is ever used. Every other byte passes unchanged.
//
// The file is read in large blocks of fixed size, so memory does not grow
// with the capture; a regular file's blocks can be read a few ahead on a
// thread of its own (start_read_ahead), and are read on demand otherwise. A line that lies whole in
// the buffer and needs no translation but its CR LF is not copied: the LineBuffer is left viewing
// the stream's own buffer (see LineBuffer::text).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/line_rules.h"

class ByteSource;
class ReadAhead;

// A capture that cannot be opened or read. what() is the whole message that
// the run prints; the run ends with exit status 3.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of a CaptureError: `action` is "open" or "read".
std::string capture_error_message(std::string_view action, std::string_view path);

class CaptureStream {
 public:
  // Opens the file at `path` for reading. Raises CaptureError with the
  // "Cannot open file" message when it cannot be opened or is a directory.
  static CaptureStream open_file(const std::string& path);

  // A stream over a copy of `bytes`, which the stream owns.
  explicit CaptureStream(std::string_view bytes);

  // A stream over the bytes of `source` from `offset` on, which must outlive
  // it. Its data ends where the source's does or at `limit`, whichever comes
  // first; cut() tells which.
  CaptureStream(const ByteSource& source, std::uint64_t offset, std::uint64_t limit);

  CaptureStream(CaptureStream&&) noexcept;
  CaptureStream& operator=(CaptureStream&&) noexcept;
  ~CaptureStream();

  // The end-of-file indicator. It becomes true in the read that finds no byte
  // left, and in the read that takes the last byte of the data when the line
  // it returns does not end in a line feed (a full piece included). A read
  // whose line ends in a line feed leaves it false.
  bool eof() const { return eof_; }

  // Reads the next line into `line`: translated bytes up to and including a
  // line feed, at most LINE_BUFFER_SIZE - 1 of them, so a longer line arrives
  // in pieces. Returns false, leaving `line` as it was, when the data ended
  // before the first byte of a new line. Raises CaptureError with the
  // "Cannot read file" message when the file cannot be read. The line's text
  // may lie in the stream's buffer: it stays good until the next read_line
  // on this stream, into whichever LineBuffer.
  bool read_line(LineBuffer& line);

  // Starts reading a regular file's blocks a few ahead on a thread of its
  // own (ReadAhead), which the stream stops when it is destroyed. Does
  // nothing for a stream in memory, a pipe or a terminal, once reading has
  // begun, or when no thread or memory can be had: the stream then reads
  // on demand. Either way the lines are the same.
  void start_read_ahead();

  // The descriptor of the file the stream was opened on, or -1.
  int file_descriptor() const { return file_ ? fileno(file_.get()) : -1; }

  // The size of the file the stream was opened on when it is a regular file;
  // nothing for a pipe, a terminal, a device or a stream in memory.
  std::optional<std::uint64_t> regular_file_size() const;

  // The offset in the file (or the bytes) of the next byte to be read.
  std::uint64_t position() const {
    return data_offset_ + static_cast<std::uint64_t>(next_ - data_);
  }

  // True at the start of the data and after a line that ended in a line
  // feed; false after a piece of a longer line or a last line without one.
  bool at_line_start() const { return at_line_start_; }

  // True when the data ended at the limit given to the constructor: the
  // source may hold more, and the last line read may be a part of one.
  bool cut() const { return cut_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  CaptureStream(std::unique_ptr<std::FILE, FileCloser> file, std::string path);

  // Makes at least one unread byte available; false at the end of the data.
  // REQUIRES: every byte read so far has been taken (next_ == end_).
  bool fill();
  bool has_data() { return (next_ != end_ || fill()) && *next_ != '\x1A'; }
  // Points `line` at the next line where it lies whole in the buffer and
  // reads as it stands but for a CR LF; false, consuming nothing, otherwise.
  bool view_line(LineBuffer& line);
  // Copies the next line into `line`, translating as it goes.
  void copy_line(LineBuffer& line);

  std::unique_ptr<std::FILE, FileCloser> file_;
  std::string path_;
  // Declared after file_, so that it ends before the file is closed.
  std::unique_ptr<ReadAhead> read_ahead_;
  // Read from at source_offset_ when set, up to source_limit_.
  const ByteSource* source_ = nullptr;
  std::uint64_t source_offset_ = 0;
  std::uint64_t source_limit_ = 0;
  bool started_reading_ = false;
  bool ended_ = false;  // the file gave its last block
  std::unique_ptr<char[]> block_;
  char* data_ = nullptr;           // the block being read: data_ up to end_
  char* next_ = nullptr;           // first unread byte
  char* end_ = nullptr;            // end of the bytes read so far
  std::uint64_t data_offset_ = 0;  // the offset of data_ in the capture
  bool eof_ = false;
  bool at_line_start_ = true;
  bool cut_ = false;
};
