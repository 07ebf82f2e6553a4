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

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/line_rules.h"

class ReadAhead;

// A capture that cannot be opened or read. what() is the whole message that
// the run prints; the run ends with exit status 3.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CaptureStream {
 public:
  // Opens the file at `path` for reading. Raises CaptureError with the
  // "Cannot open file" message when it cannot be opened or is a directory.
  static CaptureStream open_file(const std::string& path);

  // A stream over a copy of `bytes`, which the stream owns.
  explicit CaptureStream(std::string_view bytes);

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
  bool started_reading_ = false;
  bool ended_ = false;  // the file gave its last block
  std::unique_ptr<char[]> block_;
  char* next_ = nullptr;  // first unread byte
  char* end_ = nullptr;   // end of the bytes read so far
  bool eof_ = false;
};
