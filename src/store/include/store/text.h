// Text: a byte string from the capture that a record owns, or null.
//
// Null and empty are different: a display line "Port: " with nothing behind
// the label stores an empty text, which the report still prints. Clearing a
// text makes it null but keeps its storage, so a renewed record takes new
// texts without asking the heap again; the storage goes with the text.
//
// A text of up to INLINE_SIZE bytes, as ports, planets, fighters and most
// ship lines are, lives inside the object itself: a record's texts then sit
// in the record instead of each in a heap block of its own, and replacing a
// record costs no heap traffic. Longer texts go to a heap block that is kept
// for the next one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

class Text {
 public:
  static constexpr std::size_t INLINE_SIZE = 48;

  Text() = default;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  Text(Text&&) noexcept = default;
  Text& operator=(Text&&) noexcept = default;

  bool is_null() const { return present_ == 0; }
  explicit operator bool() const { return present_ != 0; }

  // The bytes of a present text; empty for a null one.
  std::string_view view() const {
    return {size_ <= INLINE_SIZE ? inline_.data() : heap_.get(), size_};
  }

  // Makes the text a copy of `bytes`. Raises std::bad_alloc when storage is
  // needed and cannot be had; the text is unchanged then.
  void assign(std::string_view bytes);

  // Makes the text null and keeps its storage for the next assign.
  void clear() {
    present_ = 0;
    size_ = 0;
  }

 private:
  std::unique_ptr<char[]> heap_;  // for texts longer than INLINE_SIZE
  std::uint32_t size_ = 0;
  std::uint32_t heap_capacity_ : 31 = 0;
  std::uint32_t present_ : 1 = 0;
  std::array<char, INLINE_SIZE> inline_;
};
