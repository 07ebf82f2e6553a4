// The one failure of the capture reader that the run tells as its own.
#pragma once

#include <stdexcept>

// A capture that cannot be opened or read. what() is the whole message that
// the run prints (capture_error_message, platform/messages.h); the run ends
// with exit status 3.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
