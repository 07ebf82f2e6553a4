#include "report/report_stream.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <utility>

#include "platform/bounded_queue.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {
// The buffers' room, tried in turn from the first that the report's expected
// size calls for, and cut into `slices` buffers of equal size: a large
// report gets one large page cut into four, a small one (and one to memory)
// two of 64 KiB, and one small buffer serves where memory is short. Four
// slices let the writing thread start on the report's first half megabyte
// while the formatting runs on (doc/performance.md tells the sizes tried).
struct Room {
  std::size_t bytes;
  std::size_t slices;
};
constexpr std::size_t LARGE_ROOM = ReportStream::LARGE_REPORT;
constexpr Room ROOMS[] = {{LARGE_ROOM, 4}, {std::size_t{128} << 10, 2}, {4096, 1}};
constexpr std::size_t MOST_SLICES = 4;
constexpr std::size_t WRITER_STACK = std::size_t{64} << 10;

// Room of `bytes` bytes. Large room is aligned to its size and offered to
// the system for a large page: written once from end to end, it then costs
// one page fault where small pages cost hundreds, which at a few megabytes
// of report is a good part of the run.
ReportStream::Buffer new_room(std::size_t bytes) {
  std::align_val_t alignment{bytes == LARGE_ROOM ? LARGE_ROOM : alignof(std::max_align_t)};
  ReportStream::Buffer room(static_cast<char*>(::operator new(bytes, alignment)), {alignment});
  if (bytes == LARGE_ROOM) platform::advise_huge_pages(room.get(), bytes);
  return room;
}
}  // namespace

// Writes full buffers into the file on a thread of its own, in the order they
// are handed over, and hands each back once written. Made with the stream,
// its thread started by the first buffer handed over.
class ReportStream::Writer {
 public:
  // `spares` are the buffers to give the stream for filling while the ones
  // handed over are written; with the one the stream fills, at most `slices`
  // in all. Raises std::bad_alloc.
  Writer(std::span<char* const> spares, std::size_t slices) : to_write_(slices), written_(slices) {
    for (char* spare : spares) written_.push(spare);
  }

  ~Writer() {
    to_write_.close();
    written_.close();
    thread_.reset();
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Starts the thread that writes into `file`; false when none can be had.
  bool start(std::FILE* file) {
    if (!thread_) thread_ = platform::Thread::start(WRITER_STACK, [this, file] { run(file); });
    return thread_.has_value();
  }

  // Hands over `size` bytes of `buffer` and returns the buffer to fill next,
  // once it has been written. Null when a write has failed.
  char* hand_over(char* buffer, std::size_t size) {
    to_write_.push({buffer, size});
    char* next = *written_.pop();
    return failed_ ? nullptr : next;
  }

  // Waits for every buffer handed over to be written and stops the thread;
  // false when a write failed.
  bool drain() {
    to_write_.close();
    thread_.reset();
    return !failed_;
  }

 private:
  // A filled buffer handed over to be written.
  struct Filled {
    char* buffer = nullptr;
    std::size_t size = 0;
  };

  void run(std::FILE* file) {
    while (std::optional<Filled> job = to_write_.pop()) {
      // After a failure nothing more is written, but every buffer goes back.
      if (!failed_ && std::fwrite(job->buffer, 1, job->size, file) != job->size) failed_ = true;
      written_.push(job->buffer);
    }
  }

  BoundedQueue<Filled> to_write_;
  BoundedQueue<char*> written_;
  std::atomic<bool> failed_ = false;
  std::optional<platform::Thread> thread_;  // last: joined first
};

ReportStream::ReportStream(std::string name, std::size_t expected_size) : name_(std::move(name)) {
  take_buffers(expected_size);
}

ReportStream::ReportStream(std::FILE* file, std::string name, std::size_t expected_size)
    : ReportStream(std::move(name), expected_size) {
  start(file);
}

ReportStream::ReportStream(std::string* memory) : memory_(memory) { take_buffers(0); }

ReportStream::~ReportStream() = default;

void ReportStream::take_buffers(std::size_t expected_size) {
  std::size_t slices = 1;
  for (const Room& room : ROOMS) {
    if (room.bytes == LARGE_ROOM && expected_size < LARGE_REPORT) continue;
    try {
      room_ = new_room(room.bytes);
    } catch (const std::bad_alloc&) {
      if (&room == &ROOMS[std::size(ROOMS) - 1]) throw;
      continue;
    }
    slices = memory_ != nullptr ? 1 : room.slices;
    capacity_ = room.bytes / slices;
    break;
  }
  buffer_ = room_.get();
  if (slices == 1) return;
  // The hand-over to a writing thread, where it can be had; without it the
  // stream writes its one buffer itself.
  std::array<char*, MOST_SLICES - 1> spares{};
  for (std::size_t slice = 1; slice < slices; ++slice) {
    spares[slice - 1] = room_.get() + slice * capacity_;
  }
  try {
    writer_ = std::make_unique<Writer>(std::span(spares.data(), slices - 1), slices);
  } catch (const std::bad_alloc&) {
    writer_.reset();
  }
}

void ReportStream::write_slow(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == capacity_) flush_buffer();
    std::size_t part = std::min(bytes.size(), capacity_ - used_);
    std::memcpy(buffer_ + used_, bytes.data(), part);
    used_ += part;
    bytes.remove_prefix(part);
  }
}

void ReportStream::repeat(char c, std::size_t count) {
  while (count != 0) {
    if (used_ == capacity_) flush_buffer();
    std::size_t part = std::min(count, capacity_ - used_);
    std::memset(buffer_ + used_, c, part);
    used_ += part;
    count -= part;
  }
}

void ReportStream::write_number(std::uint16_t number) {
  char digits[8];
  auto result = std::to_chars(digits, digits + sizeof digits, number);
  write({digits, static_cast<std::size_t>(result.ptr - digits)});
}

void ReportStream::write_number_padded(std::uint16_t number) {
  if (number < 100) put('0');
  if (number < 10) put('0');
  write_number(number);
}

void ReportStream::flush_buffer() {
  if (used_ == 0) return;
  std::size_t size = std::exchange(used_, 0);
  if (memory_ != nullptr) {
    memory_->append(buffer_, size);
    return;
  }
  // A report that outgrows its buffer is written by a thread from now on;
  // without a thread to be had, this one writes on.
  if (writer_ && writer_->start(file_)) {
    buffer_ = writer_->hand_over(buffer_, size);
    if (buffer_ == nullptr) throw ReportError(output_file_message("write", name_));
    return;
  }
  writer_.reset();
  if (std::fwrite(buffer_, 1, size, file_) != size) {
    throw ReportError(output_file_message("write", name_));
  }
}

void ReportStream::finish() {
  if (memory_ != nullptr) {
    flush_buffer();
    return;
  }
  if (writer_) {
    // Whatever the thread holds is written before the last bytes.
    bool written = writer_->drain();
    writer_.reset();
    if (!written) throw ReportError(output_file_message("write", name_));
  }
  flush_buffer();
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
    throw ReportError(output_file_message("write", name_));
  }
}
