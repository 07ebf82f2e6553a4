#include "store/text.h"

#include <cstring>

namespace {
// Heap blocks grow in these steps, so that a slot whose long texts vary a
// little in length stops asking the heap after its first one.
constexpr std::size_t CAPACITY_STEP = 64;
}  // namespace

void Text::assign(std::string_view bytes) {
  char* target = inline_.data();
  if (bytes.size() > INLINE_SIZE) {
    if (bytes.size() > heap_capacity_) {
      // Texts are at most one line of the capture, well below 2 GiB.
      std::size_t capacity = (bytes.size() + CAPACITY_STEP - 1) / CAPACITY_STEP * CAPACITY_STEP;
      heap_ = std::make_unique_for_overwrite<char[]>(capacity);
      heap_capacity_ = static_cast<std::uint32_t>(capacity) & 0x7FFFFFFFu;
    }
    target = heap_.get();
  }
  if (!bytes.empty()) std::memcpy(target, bytes.data(), bytes.size());
  size_ = static_cast<std::uint32_t>(bytes.size());
  present_ = 1;
}
