// ReportStream: the report's bytes on their way to a file, the standard output
// or memory, through buffers.
//
// Every write, flush and close is checked: a failure raises ReportError with
// the "Cannot write output file" message, because a cut report that ends with
// exit status 0 would look like a complete one.
//
// The stream takes its buffers when it is made, before the report's file is
// opened (start()), so that a report once begun can fail only in writing. A
// report to a file that outgrows its buffer is written by a thread of its
// own while the next buffer is filled (several buffers in turn, handed over
// through BoundedQueues); without a thread, or room for more than one
// buffer, the stream writes its one buffer itself. A write that fails there
// is raised by the next flush or by finish(), and nothing more is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

// A report that cannot be opened or written. what() is the whole message that
// the run prints (output_file_message, platform/messages.h); the run ends
// with exit status 3.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReportStream {
 public:
  // A report expected to take at least this many bytes gets large buffers.
  static constexpr std::size_t LARGE_REPORT = std::size_t{2} << 20;

  // A stream for the report named `name`, with its buffers, to be given its
  // file with start(); `expected_size` is about what the report will take,
  // which only the buffers' size depends on. Raises std::bad_alloc when not
  // even a small buffer can be had; smaller buffers, or one, otherwise.
  explicit ReportStream(std::string name, std::size_t expected_size = 0);
  // A stream into a file that stays open, such as the standard output.
  ReportStream(std::FILE* file, std::string name, std::size_t expected_size = 0);
  // A stream that appends to `memory`, which must outlive it.
  explicit ReportStream(std::string* memory);

  ReportStream(const ReportStream&) = delete;
  ReportStream& operator=(const ReportStream&) = delete;
  // Stops the writing thread, if any.
  ~ReportStream();

  // Writes into `file` from now on; the caller closes it after finish().
  void start(std::FILE* file) { file_ = file; }

  void write(std::string_view bytes) {
    if (bytes.size() > capacity_ - used_) {
      write_slow(bytes);
      return;
    }
    std::char_traits<char>::copy(buffer_ + used_, bytes.data(), bytes.size());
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

  // A buffer, freed with the alignment it was made with.
  struct BufferDelete {
    std::align_val_t alignment;
    void operator()(char* buffer) const { ::operator delete(buffer, alignment); }
  };
  using Buffer = std::unique_ptr<char[], BufferDelete>;

  // Writes out what is buffered and flushes the file. Raises ReportError when
  // any write or the flush fails.
  void finish();

 private:
  class Writer;

  void write_slow(std::string_view bytes);
  void flush_buffer();
  void take_buffers(std::size_t expected_size);

  std::FILE* file_ = nullptr;
  std::string* memory_ = nullptr;
  std::string name_;
  std::size_t capacity_ = 0;
  Buffer room_;             // the buffers, one after the other
  char* buffer_ = nullptr;  // the one being filled
  std::size_t used_ = 0;
  // The writing thread's side, from the first flush of a full buffer on;
  // last, so that it is stopped before the buffers and the file go.
  std::unique_ptr<Writer> writer_;
};
