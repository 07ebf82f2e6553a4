#include "capture/byte_source.h"

#include <algorithm>
#include <cstring>

std::optional<std::uint64_t> FileSource::size() const {
  // A regular file that tells no size (as the system's own files often do)
  // may still hold bytes: it is read from start to end, like a pipe.
  std::optional<std::uint64_t> size = file_.regular_size();
  if (size && *size == 0) return std::nullopt;
  return size;
}

std::optional<std::size_t> FileSource::read(std::uint64_t offset, std::span<char> to) {
  if (std::optional<std::uint64_t> known = size()) {
    // A file that grows while it is read is read as it was when opened.
    if (offset >= *known) return 0;
    return file_.read_at(offset, to.first(std::min<std::uint64_t>(to.size(), *known - offset)));
  }
  // Only what the pipe has at hand: a capture ended by a 0x1A is then done
  // at once, though its writer may go on.
  return file_.read(to);
}

std::optional<std::size_t> MemorySource::read(std::uint64_t offset, std::span<char> to) {
  if (offset >= bytes_.size()) return 0;
  std::size_t size = std::min<std::uint64_t>(to.size(), bytes_.size() - offset);
  std::memcpy(to.data(), bytes_.data() + offset, size);
  return size;
}
