#include "report/report_stream.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace {
constexpr std::size_t BUFFER_SIZE = 1 << 20;
}  // namespace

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
  } else if (std::fwrite(buffer_.get(), 1, used_, file_) != used_) {
    used_ = 0;
    throw ReportError(report_error_message("write", name_));
  }
  used_ = 0;
}

void ReportStream::finish() {
  flush_buffer();
  if (file_ == nullptr) return;
  bool failed = std::fflush(file_) != 0 || std::ferror(file_) != 0;
  if (owned_) failed = std::fclose(owned_.release()) != 0 || failed;
  if (failed) throw ReportError(report_error_message("write", name_));
}
