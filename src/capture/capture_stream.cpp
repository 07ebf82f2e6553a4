#include "capture/capture_stream.h"

#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <cerrno>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "capture/byte_scan.h"
#include "capture/byte_source.h"
#include "capture/read_ahead.h"

namespace {

constexpr std::size_t BLOCK_SIZE = ReadAhead::BLOCK;

// The bytes on which read_line must decide something or take note (a form
// feed, which strip_line must then search for); every other byte passes as
// it is.
constexpr bool is_special(char c) {
  return c == '\n' || c == '\r' || c == '\x1A' || c == '\0' || c == '\f';
}

// The number of ordinary bytes at the start of `from`, at most `size`.
// Sixteen bytes at a time where the processor has SSE2, eight elsewhere:
// a capture is mostly plain text between the bytes that need a decision.
std::size_t ordinary_run(const char* from, std::size_t size) {
  using namespace byte_scan;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i end_mark = _mm_set1_epi8('\x1A');
  const __m128i nul = _mm_setzero_si128();
  const __m128i form_feed = _mm_set1_epi8('\f');
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, end_mark), _mm_cmpeq_epi8(chunk, nul)));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, form_feed));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word = load_word(from + at);
    if ((has_byte(word, '\n') | has_byte(word, '\r') | has_byte(word, 0x1A) | has_zero(word) |
         has_byte(word, '\f')) != 0) {
      break;
    }
  }
  while (at < size && !is_special(from[at])) ++at;
  return at;
}

}  // namespace

std::string capture_error_message(std::string_view action, std::string_view path) {
  std::string message = "\n\nError - Cannot ";
  message += action;
  message += " file \"";
  message += path;
  message += "\"!\n\n";
  return message;
}

std::size_t MemorySource::read_at(std::uint64_t offset, std::span<char> to) const {
  if (offset >= bytes_.size()) return 0;
  std::size_t size = std::min(to.size(), static_cast<std::size_t>(bytes_.size() - offset));
  std::memcpy(to.data(), bytes_.data() + offset, size);
  return size;
}

std::size_t FileSource::read_at(std::uint64_t offset, std::span<char> to) const {
  std::size_t done = 0;
  while (done < to.size()) {
    std::uint64_t at = offset + done;
#if defined(_WIN32)
    // A read with an offset of its own leaves other threads' reads alone.
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    auto want = static_cast<DWORD>(std::min<std::size_t>(to.size() - done, 1u << 30));
    auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor_));
    if (!ReadFile(handle, to.data() + done, want, &got, &place)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      throw CaptureError(capture_error_message("read", path_));
    }
#else
    ssize_t got = pread(descriptor_, to.data() + done, to.size() - done, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw CaptureError(capture_error_message("read", path_));
    }
#endif
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

CaptureStream CaptureStream::open_file(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  struct stat status {};
  // A directory opens for reading on some systems but holds no capture.
  if (!file || fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode)) {
    throw CaptureError(capture_error_message("open", path));
  }
  return CaptureStream(std::move(file), path);
}

CaptureStream::CaptureStream(std::string_view bytes)
    : block_(std::make_unique_for_overwrite<char[]>(bytes.size())) {
  // A copy of its own: the stream rewrites a CR LF in place when it hands a
  // line out uncopied, as it does in a file's buffer.
  if (!bytes.empty()) std::memcpy(block_.get(), bytes.data(), bytes.size());
  data_ = next_ = block_.get();
  end_ = next_ + bytes.size();
}

CaptureStream::CaptureStream(const ByteSource& source, std::uint64_t offset, std::uint64_t limit)
    : source_(&source),
      source_offset_(offset),
      source_limit_(std::max(offset, limit)),
      block_(std::make_unique_for_overwrite<char[]>(BLOCK_SIZE)),
      data_offset_(offset) {
  data_ = next_ = end_ = block_.get();
}

CaptureStream::CaptureStream(std::unique_ptr<std::FILE, FileCloser> file, std::string path)
    : file_(std::move(file)),
      path_(std::move(path)),
      block_(std::make_unique_for_overwrite<char[]>(BLOCK_SIZE)) {
  data_ = next_ = end_ = block_.get();
}

CaptureStream::CaptureStream(CaptureStream&&) noexcept = default;
CaptureStream& CaptureStream::operator=(CaptureStream&&) noexcept = default;
CaptureStream::~CaptureStream() = default;

std::optional<std::uint64_t> CaptureStream::regular_file_size() const {
  struct stat status {};
  if (!file_ || fstat(fileno(file_.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(status.st_size);
}

void CaptureStream::start_read_ahead() {
  // Only a regular file: a read from a pipe or a terminal can wait for ever,
  // and the thread could then not be stopped once the capture's end mark has
  // been read.
  if (read_ahead_ || started_reading_ || !regular_file_size()) return;
  try {
    read_ahead_ = std::make_unique<ReadAhead>(file_.get());
  } catch (const std::exception&) {
    // No thread or no ring: the blocks are read on demand, the same way.
  }
}

bool CaptureStream::fill() {
  if (ended_ || (source_ == nullptr && !file_)) return false;
  data_offset_ += static_cast<std::uint64_t>(end_ - data_);
  if (source_ != nullptr) {
    std::uint64_t room = source_limit_ - source_offset_;
    std::size_t size = 0;
    if (room == 0) {
      cut_ = true;
    } else {
      size = source_->read_at(source_offset_,
                              {block_.get(), std::min<std::uint64_t>(room, BLOCK_SIZE)});
      source_offset_ += size;
    }
    ended_ = size == 0;
    data_ = next_ = block_.get();
    end_ = next_ + size;
    return !ended_;
  }
  started_reading_ = true;
  ReadAhead::Block block =
      read_ahead_ ? read_ahead_->next() : ReadAhead::read_block(file_.get(), block_.get());
  if (block.failed) throw CaptureError(capture_error_message("read", path_));
  ended_ = block.size == 0;
  data_ = next_ = block.data;
  end_ = next_ + block.size;
  return !ended_;
}

bool CaptureStream::read_line(LineBuffer& line) {
  if (!has_data()) {
    eof_ = true;
    return false;
  }
  if (!view_line(line)) copy_line(line);
  return true;
}

bool CaptureStream::view_line(LineBuffer& line) {
  constexpr std::size_t limit = LINE_BUFFER_SIZE - 1;
  // A line of at most `limit` bytes ends within the next limit + 1: its
  // content, then a line feed or a CR LF.
  std::size_t window = std::min(limit + 1, static_cast<std::size_t>(end_ - next_));
  std::size_t run = ordinary_run(next_, window);
  if (run == window) return false;
  std::size_t taken = run + 1;  // the content and the line feed
  if (next_[run] == '\r') {
    if (run + 1 == window || next_[run + 1] != '\n') return false;
    // The line feed takes the CR's place, so the line reads as translated.
    next_[run] = '\n';
    taken = run + 2;
  } else if (next_[run] != '\n') {
    return false;
  }
  if (run + 1 > limit) return false;  // a piece of a longer line
  line.view = next_;
  line.length = run + 1;
  line.may_hold_form_feed = false;
  next_ += taken;
  at_line_start_ = true;
  return true;
}

void CaptureStream::copy_line(LineBuffer& line) {
  constexpr std::size_t limit = LINE_BUFFER_SIZE - 1;
  std::size_t size = 0;
  std::size_t text_length = limit + 1;  // no NUL seen yet
  line.view = nullptr;
  line.may_hold_form_feed = false;
  while (size < limit && has_data()) {
    if (!is_special(*next_)) {
      // A run of ordinary bytes, within the piece and the bytes at hand.
      std::size_t room = std::min(limit - size, static_cast<std::size_t>(end_ - next_));
      std::size_t run = ordinary_run(next_, room);
      std::memcpy(line.bytes.data() + size, next_, run);
      size += run;
      next_ += run;
      continue;
    }
    char c = *next_++;
    if (c == '\r') {
      // Only a CR that the data shows to be followed by LF is dropped.
      if ((next_ != end_ || fill()) && *next_ == '\n') continue;
    } else if (c == '\0' && text_length > limit) {
      text_length = size;
    } else if (c == '\f') {
      line.may_hold_form_feed = true;
    }
    line.bytes[size++] = c;
    if (c == '\n') break;
  }
  line.length = text_length > limit ? size : text_length;
  at_line_start_ = line.bytes[size - 1] == '\n';
  if (!at_line_start_ && !has_data()) eof_ = true;
}
