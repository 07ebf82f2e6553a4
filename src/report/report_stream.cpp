#include "report/report_stream.h"

#include <charconv>
#include <cstring>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

namespace {
constexpr std::size_t BUFFER_SIZE = 1 << 20;
}  // namespace

// Writes one buffer at a time into the file on a thread of its own. The
// stream hands a buffer over and fills the other one meanwhile; handing over
// the next waits until the last one is written, so a buffer is never filled
// while it is being written.
class ReportStream::FileWriter {
 public:
  explicit FileWriter(std::FILE* file)
      : file_(file),
        spare_(std::make_unique_for_overwrite<char[]>(BUFFER_SIZE)),
        thread_([this](std::stop_token stop) { run(stop); }) {}

  // Stops the thread once the buffer it is writing, if any, is written.
  ~FileWriter() {
    thread_.request_stop();
    thread_.join();
  }

  // Waits for the last buffer to be written, then hands over `size` bytes of
  // `buffer` and gives back the free buffer to fill next. Returns null, and
  // writes nothing, when a write has failed.
  std::unique_ptr<char[]> hand_over(std::unique_ptr<char[]> buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_ == nullptr; });
    if (failed_) return nullptr;
    pending_ = buffer.get();
    pending_size_ = size;
    changed_.notify_all();
    // `buffer` goes to the spare slot, to come back once written.
    std::swap(buffer, spare_);
    return buffer;
  }

  // Waits for the last buffer to be written; false when any write failed.
  bool drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return pending_ == nullptr; });
    return !failed_;
  }

 private:
  void run(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    while (changed_.wait(lock, stop, [&] { return pending_ != nullptr; })) {
      const char* bytes = pending_;
      std::size_t size = pending_size_;
      lock.unlock();  // the stream fills its other buffer meanwhile
      bool written = std::fwrite(bytes, 1, size, file_) == size;
      lock.lock();
      if (!written) failed_ = true;
      pending_ = nullptr;
      changed_.notify_all();
    }
  }

  std::FILE* file_;
  std::unique_ptr<char[]> spare_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  const char* pending_ = nullptr;  // the buffer being written, or null
  std::size_t pending_size_ = 0;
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
