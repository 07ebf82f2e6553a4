// Pool: recycled storage for the store's records and warps.
//
// Elements live in slabs that the pool owns, so their addresses never change
// while the pool lives, and all of them go when it ends. A released element
// goes onto a free list threaded through its own `next` member and is handed
// out again, last in first out, before any new slab is made: a display that
// replaces its sector's warps gets back the ones it just let go, still in the
// cache.
//
// The first slab holds FIRST_SLAB elements, enough for a small capture.
// Every later one fills at least a large page (HUGE_PAGE bytes) and they
// double up to SLAB_BYTES_MAX; these are aligned to the large page and
// offered to the system for large pages before their elements are
// constructed. At 65535 sectors the records alone span tens of megabytes,
// and with 4 KiB pages nearly every record that a display touches would also
// miss the address translation cache; and a small page costs a fault of its
// own when first touched, which at a few thousand sectors costs more than
// all the rest of the reading. Where the system declines large pages, the
// slabs are ordinary memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/platform.h"

template <class T>
class Pool {
 public:
  // Returns an element that is not in use: a released one as it was left, or
  // a value-initialised one. Raises std::bad_alloc when a new slab cannot be
  // had; the pool is unchanged then.
  T* take() {
    if (free_ != nullptr) {
      T* element = free_;
      free_ = element->next;
      return element;
    }
    if (used_ == slab_size_) grow();
    // Constructed only now, so that a slab's memory is touched as it is
    // used: the system backs a page when it is first written.
    T* element = std::construct_at(slabs_.back().elements + used_);  // cannot throw
    slabs_.back().constructed = ++used_;
    return element;
  }

  // Puts `element`, taken from this pool, back for reuse. Never fails.
  void give(T* element) {
    element->next = free_;
    free_ = element;
  }

  // Destroys every element and frees every slab; the pool is as new.
  void release_all() {
    std::vector<Slab>().swap(slabs_);
    free_ = nullptr;
    used_ = slab_size_ = 0;
  }

 private:
  static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
  static constexpr std::size_t SLAB_BYTES_MAX = std::size_t{8} << 20;
  static constexpr std::size_t FIRST_SLAB = 64;

  // One slab of memory of its own for `count` elements, the first
  // `constructed` of them constructed.
  struct Slab {
    T* elements = nullptr;
    std::size_t count = 0;
    std::size_t constructed = 0;
    std::align_val_t alignment{alignof(T)};

    Slab(std::size_t size, std::align_val_t align, bool huge) : count(size), alignment(align) {
      std::size_t bytes = size * sizeof(T);
      void* memory = ::operator new(bytes, alignment);
      if (huge) platform::advise_huge_pages(memory, bytes);
      elements = static_cast<T*>(memory);
    }
    Slab(Slab&& other) noexcept
        : elements(std::exchange(other.elements, nullptr)),
          count(std::exchange(other.count, 0)),
          constructed(std::exchange(other.constructed, 0)),
          alignment(other.alignment) {}
    Slab(const Slab&) = delete;
    Slab& operator=(const Slab&) = delete;
    Slab& operator=(Slab&&) = delete;
    ~Slab() {
      if (elements == nullptr) return;
      std::destroy_n(elements, constructed);
      ::operator delete(elements, alignment);
    }
  };

  void grow() {
    // As many elements as fill a large page, at most its size.
    constexpr std::size_t PAGE_FULL = std::max<std::size_t>(HUGE_PAGE / sizeof(T), 1);
    std::size_t largest = std::max(SLAB_BYTES_MAX / sizeof(T), PAGE_FULL);
    std::size_t size =
        slab_size_ == 0 ? FIRST_SLAB : std::min(std::max(slab_size_ * 2, PAGE_FULL), largest);
    bool huge = size >= PAGE_FULL;
    // Room in the list first: once the slab exists, nothing can fail.
    slabs_.reserve(slabs_.size() + 1);
    slabs_.emplace_back(size, std::align_val_t{huge ? HUGE_PAGE : alignof(T)}, huge);
    slab_size_ = size;
    used_ = 0;
  }

  std::vector<Slab> slabs_;
  T* free_ = nullptr;
  std::size_t used_ = 0;
  std::size_t slab_size_ = 0;
};
