// Text: a byte string from the capture that a record owns, or null.
//
// Null and empty are different: a display line "Port: " with nothing behind
// the label stores an empty text, which the report still prints. Clearing a
// text makes it null but keeps its storage, so a recycled record takes new
// texts without asking the heap again; release() gives the storage back.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class Text {
 public:
  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  Text(Text&&) noexcept = default;
  Text& operator=(Text&&) noexcept = default;

  bool is_null() const { return !present_; }
  explicit operator bool() const { return present_; }

  // The bytes of a present text; empty for a null one.
  std::string_view view() const { return {data_.get(), size_}; }

  // Makes the text a copy of `bytes`. Raises std::bad_alloc when storage is
  // needed and cannot be had; the text is unchanged then.
  void assign(std::string_view bytes);

  // Makes the text null and keeps its storage for the next assign.
  void clear() {
    present_ = false;
    size_ = 0;
  }

  // Makes the text null and frees its storage.
  void release();

 private:
  std::unique_ptr<char[]> data_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;
  bool present_ = false;
};
