// The one failure of the capture reader that the run tells as its own.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// A capture that cannot be opened or read. what() is the whole message that
// the run prints; the run ends with exit status 3.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of a CaptureError: `action` is "open" or "read".
std::string capture_error_message(std::string_view action, std::string_view path);
