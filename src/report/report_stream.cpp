#include "report/report_stream.h"

#include <array>
#include <charconv>
#include <cstring>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {
constexpr std::size_t BUFFER_SIZE = 1 << 20;
}  // namespace

// Writes the buffers handed to it into the file, in order, on a thread of its
// own. The stream fills one buffer while the others wait or are written; with
// more than two in turn, the thread finds the next one waiting when it ends a
// write, so the copying into the file never waits for the stream to be woken.
// A buffer is never filled while it is being written or waits for it.
class ReportStream::FileWriter {
 public:
  // Buffers that circulate besides the stream's own.
  static constexpr std::size_t SPARES = 3;

  explicit FileWriter(std::FILE* file) : file_(file) {
    // Room for all of them: the stream may not have taken its next one yet.
    free_.reserve(SPARES + 1);
    for (std::size_t i = 0; i < SPARES; ++i) {
      free_.push_back(std::make_unique_for_overwrite<char[]>(BUFFER_SIZE));
    }
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }

  // Stops the thread once the buffer it is writing, if any, is written.
  ~FileWriter() {
    thread_.request_stop();
    thread_.join();
  }

  // Hands over `size` bytes of `buffer` to be written after those handed over
  // before, and gives back a free buffer to fill next, waiting for one.
  // Returns null, and writes nothing more, once a write has failed.
  std::unique_ptr<char[]> hand_over(std::unique_ptr<char[]> buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    if (failed_) return nullptr;
    queue_[queued_ % queue_.size()] = {std::move(buffer), size};
    ++queued_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !free_.empty() || failed_; });
    if (failed_) return nullptr;
    std::unique_ptr<char[]> next = std::move(free_.back());
    free_.pop_back();
    return next;
  }

  // Waits for every buffer handed over to be written; false when any write
  // failed.
  bool drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return written_ == queued_ || failed_; });
    return !failed_;
  }

 private:
  struct Pending {
    std::unique_ptr<char[]> buffer;
    std::size_t size = 0;
  };

  void run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [&] { return written_ < queued_; })) {
      Pending& pending = queue_[written_ % queue_.size()];
      lock.unlock();  // the stream fills and hands over others meanwhile
      bool written = std::fwrite(pending.buffer.get(), 1, pending.size, file_) == pending.size;
      lock.lock();
      ++written_;
      free_.push_back(std::move(pending.buffer));
      if (!written) failed_ = true;
      changed_.notify_all();
      if (failed_) return;
    }
  }

  std::FILE* file_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Every buffer but the one the stream fills is waiting here, being
  // written, or free.
  std::array<Pending, SPARES + 1> queue_;
  std::size_t queued_ = 0;   // buffers handed over so far
  std::size_t written_ = 0;  // buffers written so far
  std::vector<std::unique_ptr<char[]>> free_;
  bool failed_ = false;
  std::jthread thread_;  // last: started once everything above is set
};

std::string report_error_message(std::string_view action, std::string_view name) {
  std::string message = "\n\nERROR - Cannot ";
  message += action;
  message += " output file \"";
  message += name;
  message += "\"!\n\n";
  return message;
}

ReportStream::ReportStream(FilePtr file, std::string name)
    : ReportStream(file.get(), std::move(name)) {
  owned_ = std::move(file);
}

ReportStream::ReportStream(std::FILE* file, std::string name)
    : file_(file),
      name_(std::move(name)),
      buffer_(std::make_unique_for_overwrite<char[]>(BUFFER_SIZE)),
      capacity_(BUFFER_SIZE) {}

ReportStream::ReportStream(std::string* memory)
    : memory_(memory),
      buffer_(std::make_unique_for_overwrite<char[]>(BUFFER_SIZE)),
      capacity_(BUFFER_SIZE) {}

ReportStream::~ReportStream() = default;

void ReportStream::write_slow(std::string_view bytes) {
  while (!bytes.empty()) {
    if (used_ == capacity_) flush_buffer();
    std::size_t part = std::min(bytes.size(), capacity_ - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), part);
    used_ += part;
    bytes.remove_prefix(part);
  }
}

void ReportStream::repeat(char c, std::size_t count) {
  while (count != 0) {
    if (used_ == capacity_) flush_buffer();
    std::size_t part = std::min(count, capacity_ - used_);
    std::memset(buffer_.get() + used_, c, part);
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
  if (memory_ != nullptr) {
    memory_->append(buffer_.get(), used_);
    used_ = 0;
    return;
  }
  if (!writer_ && used_ == capacity_) {
    // The report outgrows one buffer: from now on a thread writes it. Without
    // a thread to be had, this one writes on.
    try {
      writer_ = std::make_unique<FileWriter>(file_);
    } catch (const std::system_error&) {
    }
  }
  std::size_t size = std::exchange(used_, 0);
  if (writer_) {
    buffer_ = writer_->hand_over(std::move(buffer_), size);
    if (!buffer_) throw ReportError(report_error_message("write", name_));
  } else if (std::fwrite(buffer_.get(), 1, size, file_) != size) {
    throw ReportError(report_error_message("write", name_));
  }
}

void ReportStream::finish() {
  flush_buffer();
  if (writer_) {
    bool written = writer_->drain();
    writer_.reset();
    if (!written) throw ReportError(report_error_message("write", name_));
  }
  if (file_ == nullptr) return;
  bool failed = std::fflush(file_) != 0 || std::ferror(file_) != 0;
  if (owned_) failed = std::fclose(owned_.release()) != 0 || failed;
  if (failed) throw ReportError(report_error_message("write", name_));
}
