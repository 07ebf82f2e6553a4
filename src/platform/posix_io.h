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

}  // namespace platform
