#include "report/report_stream.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/bounded_queue.h"
#include "platform/platform.h"

namespace {
// The buffer sizes tried in turn, from the first that the report's expected
// size calls for: a large report gets buffers of one large page each, a
// small one (and one to memory) 64 KiB, and smaller ones serve where memory
// is short.
constexpr std::size_t LARGE_BUFFER = ReportStream::LARGE_REPORT;
constexpr std::size_t BUFFER_SIZES[] = {LARGE_BUFFER, std::size_t{64} << 10, 4096};
constexpr std::size_t WRITER_STACK = std::size_t{64} << 10;

// A buffer of `size` bytes. A large one is aligned to its size and offered
// to the system for a large page: written once from end to end, it then
// costs one page fault where small pages cost hundreds, which at a few
// megabytes of report is a good part of the run.
ReportStream::Buffer new_buffer(std::size_t size) {
  std::align_val_t alignment{size == LARGE_BUFFER ? LARGE_BUFFER : alignof(std::max_align_t)};
  ReportStream::Buffer buffer(static_cast<char*>(::operator new(size, alignment)), {alignment});
  if (size == LARGE_BUFFER) platform::advise_huge_pages(buffer.get(), size);
  return buffer;
}
}  // namespace

// Writes full buffers into the file on a thread of its own, in the order they
// are handed over, and hands each back once written. Made with the stream,
// its thread started by the first buffer handed over.
class ReportStream::Writer {
 public:
  // `spare` is the buffer to give the stream for filling while the first is
  // written. Raises std::bad_alloc.
  explicit Writer(char* spare) : to_write_(2), written_(2) { written_.push(spare); }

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
  struct Job {
    char* buffer = nullptr;
    std::size_t size = 0;
  };

  void run(std::FILE* file) {
    while (std::optional<Job> job = to_write_.pop()) {
      // After a failure nothing more is written, but every buffer goes back.
      if (!failed_ && std::fwrite(job->buffer, 1, job->size, file) != job->size) failed_ = true;
      written_.push(job->buffer);
    }
  }

  BoundedQueue<Job> to_write_;
  BoundedQueue<char*> written_;
  std::atomic<bool> failed_ = false;
  std::optional<platform::Thread> thread_;  // last: joined first
};

std::string report_error_message(std::string_view action, std::string_view name) {
  std::string message = "\n\nERROR - Cannot ";
  message += action;
  message += " output file \"";
  message += name;
  message += "\"!\n\n";
  return message;
}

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
  for (std::size_t size : BUFFER_SIZES) {
    if (size == LARGE_BUFFER && expected_size < LARGE_REPORT) continue;
    try {
      first_ = new_buffer(size);
    } catch (const std::bad_alloc&) {
      if (size == BUFFER_SIZES[std::size(BUFFER_SIZES) - 1]) throw;
      continue;
    }
    capacity_ = size;
    break;
  }
  buffer_ = first_.get();
  if (memory_ != nullptr) return;
  // A second buffer and the hand-over to a writing thread, where they can be
  // had; without them the stream writes its one buffer itself.
  try {
    second_ = new_buffer(capacity_);
    writer_ = std::make_unique<Writer>(second_.get());
  } catch (const std::bad_alloc&) {
    writer_.reset();
    second_.reset();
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
    if (buffer_ == nullptr) throw ReportError(report_error_message("write", name_));
    return;
  }
  writer_.reset();
  if (std::fwrite(buffer_, 1, size, file_) != size) {
    throw ReportError(report_error_message("write", name_));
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
    if (!written) throw ReportError(report_error_message("write", name_));
  }
  flush_buffer();
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
    throw ReportError(report_error_message("write", name_));
  }
}
