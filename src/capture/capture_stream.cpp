#include "capture/capture_stream.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

namespace {

constexpr std::size_t BLOCK_SIZE = 256 * 1024;

std::string quoted_message(std::string_view text, const std::string& path) {
  std::string message = "\n\nError - Cannot ";
  message += text;
  message += " file \"";
  message += path;
  message += "\"!\n\n";
  return message;
}

}  // namespace

CaptureStream CaptureStream::open_file(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  struct stat status {};
  // A directory opens for reading on some systems but holds no capture.
  if (!file || fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) {
    throw CaptureError(quoted_message("open", path));
  }
  return CaptureStream(std::move(file), path);
}

CaptureStream::CaptureStream(std::string_view bytes)
    : next_(bytes.data()), end_(bytes.data() + bytes.size()) {}

CaptureStream::CaptureStream(std::unique_ptr<std::FILE, FileCloser> file, std::string path)
    : file_(std::move(file)),
      path_(std::move(path)),
      block_(std::make_unique_for_overwrite<char[]>(BLOCK_SIZE)) {
  next_ = end_ = block_.get();
}

bool CaptureStream::fill() {
  if (!file_) return false;
  std::size_t kept = static_cast<std::size_t>(end_ - next_);
  if (kept != 0) std::memmove(block_.get(), next_, kept);
  std::size_t got = std::fread(block_.get() + kept, 1, BLOCK_SIZE - kept, file_.get());
  if (got == 0 && std::ferror(file_.get())) throw CaptureError(quoted_message("read", path_));
  next_ = block_.get();
  end_ = next_ + kept + got;
  return got != 0;
}

bool CaptureStream::read_line(LineBuffer& line) {
  if (!has_data()) {
    eof_ = true;
    return false;
  }
  constexpr std::size_t limit = LINE_BUFFER_SIZE - 1;
  std::size_t size = 0;
  std::size_t text_length = limit + 1;  // no NUL seen yet
  while (size < limit && has_data()) {
    char c = *next_++;
    if (c == '\r') {
      // Only a CR that the data shows to be followed by LF is dropped.
      if ((next_ != end_ || fill()) && *next_ == '\n') continue;
    } else if (c == '\0' && text_length > limit) {
      text_length = size;
    }
    line.bytes[size++] = c;
    if (c == '\n') break;
  }
  line.length = text_length > limit ? size : text_length;
  if (line.bytes[size - 1] != '\n' && !has_data()) eof_ = true;
  return true;
}
