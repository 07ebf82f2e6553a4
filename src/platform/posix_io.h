// Small helpers of the POSIX bodies over descriptors.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// Writes all `size` bytes to `descriptor`, again after an interruption.
// False when a write fails.
inline bool write_all(int descriptor, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t done = ::write(descriptor, bytes, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// Reads `size` bytes from `descriptor` into `bytes`, again after an
// interruption; fewer at the end of the data or when a read fails. Returns
// how many it read.
inline std::size_t read_all(int descriptor, char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t got = ::read(descriptor, bytes + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace platform
