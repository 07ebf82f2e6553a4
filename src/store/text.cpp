#include "store/text.h"

#include <cstring>

void Text::assign(std::string_view bytes) {
  if (bytes.size() > capacity_) {
    // Texts are at most one line of the capture, well below 4 GiB.
    auto grown = std::make_unique_for_overwrite<char[]>(bytes.size());
    data_ = std::move(grown);
    capacity_ = static_cast<std::uint32_t>(bytes.size());
  }
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
  size_ = static_cast<std::uint32_t>(bytes.size());
  present_ = true;
}

void Text::release() {
  data_.reset();
  size_ = 0;
  capacity_ = 0;
  present_ = false;
}
