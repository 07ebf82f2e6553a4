// ReportStream: the report's bytes on their way to a file, the standard output
// or memory, through one large buffer.
//
// Every write, flush and close is checked: a failure raises ReportError with
// the "Cannot write output file" message, because a cut report that ends with
// exit status 0 would look like a complete one.
//
// A report to a file that outgrows the buffer is written by a thread of its
// own while the next buffer is filled (two buffers in turn), so that the
// copying into the file overlaps the formatting. A write that fails there
// is raised by the next flush or by finish(), and nothing more is written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

// A report that cannot be opened or written. what() is the whole message that
// the run prints; the run ends with exit status 3.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for a report named `name` that cannot be opened ("open") or
// written ("write").
std::string report_error_message(std::string_view action, std::string_view name);

class ReportStream {
 public:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

  // A stream into a file that it owns and closes in finish().
  ReportStream(FilePtr file, std::string name);
  // A stream into a file that stays open, such as the standard output.
  ReportStream(std::FILE* file, std::string name);
  // A stream that appends to `memory`, which must outlive it.
  explicit ReportStream(std::string* memory);

  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;
  ~ReportStream();

  void write(std::string_view bytes) {
    if (bytes.size() > capacity_ - used_) {
      write_slow(bytes);
      return;
    }
    std::char_traits<char>::copy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void put(char c) {
    if (used_ == capacity_) flush_buffer();
    buffer_[used_++] = c;
  }
  // `count` copies of `c`.
  void repeat(char c, std::size_t count);
  // "%u" of a sector number.
  void write_number(std::uint16_t number);
  // "%03u" of a sector number: at least three digits, leading zeros.
  void write_number_padded(std::uint16_t number);

  // Writes out what is buffered, then flushes the file and closes it if the
  // stream owns it. Raises ReportError when any of that fails.
  void finish();

 private:
  class FileWriter;

  void write_slow(std::string_view bytes);
  void flush_buffer();

  FilePtr owned_;
  std::FILE* file_ = nullptr;
  std::string* memory_ = nullptr;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  // The writing thread, from the first flush of a full buffer on; declared
  // last so that it is stopped before the buffers and the file go.
  std::unique_ptr<FileWriter> writer_;
};
