// Pool: recycled storage for the store's records and warps.
//
// Elements live in chunks that the pool owns, so their addresses never change
// while the pool holds them. A released element goes onto a free list threaded
// through its own `next` member and is handed out again before any new chunk
// is made: a display that replaces its sector's record gets back the storage
// the old record just left, texts' capacity included. clear() frees every
// chunk at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class Pool {
 public:
  // Returns an element that is not in use: a released one as it was left, or
  // a default-constructed one. Raises std::bad_alloc when a new chunk cannot
  // be had; the pool is unchanged then.
  T* take() {
    if (free_ != nullptr) {
      T* element = free_;
      free_ = element->next;
      return element;
    }
    if (used_ == chunk_size_) grow();
    return &chunks_.back()[used_++];
  }

  // Puts `element`, taken from this pool, back for reuse. Never fails.
  void give(T* element) {
    element->next = free_;
    free_ = element;
  }

  // Frees every chunk; every element handed out becomes invalid.
  void clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    free_ = nullptr;
    used_ = chunk_size_ = 0;
  }

 private:
  void grow() {
    std::size_t size = chunk_size_ == 0 ? 64 : std::min<std::size_t>(chunk_size_ * 2, 4096);
    auto chunk = std::make_unique<T[]>(size);
    chunks_.push_back(std::move(chunk));  // on failure the chunk is freed again
    chunk_size_ = size;
    used_ = 0;
  }

  std::vector<std::unique_ptr<T[]>> chunks_;
  T* free_ = nullptr;
  std::size_t used_ = 0;
  std::size_t chunk_size_ = 0;
};
