// Pool: recycled storage for the store's records and warps.
//
// Elements live in chunks that the pool owns, so their addresses never change
// while the pool holds them. A released element goes onto a free list threaded
// through its own `next` member and is handed out again before any new chunk
// is made: a display that replaces its sector's record gets back the storage
// the old record just left, texts' capacity included. clear() frees every
// chunk at once.
//
// Chunks double in size up to CHUNK_BYTES_MAX. At 65535 sectors the records
// alone span about 100 MB, and with 4 KiB pages nearly every record that a
// display touches would also miss the address translation cache; so on Linux
// the chunks of at least HUGE_PAGE bytes are aligned to it and offered to the
// kernel for transparent huge pages before their elements are constructed.
// Elsewhere, or when the kernel declines, they are ordinary memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

template <class T>
class Pool {
 public:
  // Returns an element that is not in use: a released one as it was left, or
  // a value-initialised one. Raises std::bad_alloc when a new chunk cannot be
  // had; the pool is unchanged then.
  T* take() {
    if (free_ != nullptr) {
      T* element = free_;
      free_ = element->next;
      return element;
    }
    if (used_ == chunk_size_) grow();
    return &chunks_.back().elements[used_++];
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
  static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
  static constexpr std::size_t CHUNK_BYTES_MAX = std::size_t{8} << 20;

  // One chunk of constructed elements in memory of its own.
  struct Chunk {
    T* elements = nullptr;
    std::size_t count = 0;
    std::align_val_t alignment{alignof(T)};

    Chunk(std::size_t size, std::align_val_t align) : count(size), alignment(align) {
      std::size_t bytes = size * sizeof(T);
      void* memory = ::operator new(bytes, alignment);
#if defined(__linux__)
      if (bytes >= HUGE_PAGE) madvise(memory, bytes, MADV_HUGEPAGE);  // a hint; failure is fine
#endif
      elements = static_cast<T*>(memory);
      std::uninitialized_value_construct_n(elements, count);  // T's constructor cannot throw
    }
    Chunk(Chunk&& other) noexcept
        : elements(std::exchange(other.elements, nullptr)),
          count(std::exchange(other.count, 0)),
          alignment(other.alignment) {}
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    Chunk& operator=(Chunk&&) = delete;
    ~Chunk() {
      if (elements == nullptr) return;
      std::destroy_n(elements, count);
      ::operator delete(elements, alignment);
    }
  };

  void grow() {
    std::size_t largest = std::max<std::size_t>(CHUNK_BYTES_MAX / sizeof(T), 64);
    std::size_t size = chunk_size_ == 0 ? 64 : std::min(chunk_size_ * 2, largest);
    bool huge = size * sizeof(T) >= HUGE_PAGE;
    // Room in the list first: once the chunk exists, nothing can fail.
    chunks_.reserve(chunks_.size() + 1);
    chunks_.emplace_back(size, std::align_val_t{huge ? HUGE_PAGE : alignof(T)});
    chunk_size_ = size;
    used_ = 0;
  }

  std::vector<Chunk> chunks_;
  T* free_ = nullptr;
  std::size_t used_ = 0;
  std::size_t chunk_size_ = 0;
};
