#include "reliability/alloc_hook.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// Under the sanitizers the C library's allocator is theirs: it is left to
// them, and the C library's allocations are not counted.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVAXEN_SANITIZED_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVAXEN_SANITIZED_ALLOCATOR 1
#endif
#if !defined(KORVAXEN_SANITIZED_ALLOCATOR) && defined(__GLIBC__)
#define KORVAXEN_HOOKS_C_LIBRARY 1
// The C library's allocator under its own names, which the replaced
// malloc, calloc and realloc below hand on to (glibc).
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* block, std::size_t size);
#endif

namespace {

// The reading allocates on several threads at once (the appliers fill the
// store's storage, each its own part), so the counters are lock-free atomics
// and the hook makes no allocation and takes no lock of its own. The order
// of the counted allocations depends on the threads' timing; their number
// does not.
std::atomic<std::size_t> allocations = 0;
std::atomic<std::size_t> failing = 0;
std::atomic<std::size_t> failing_from = 0;
std::atomic<std::size_t> live = 0;
std::atomic<bool> c_library = false;

// Counts an allocation; true when it is to fail.
bool counted_fails() {
  std::size_t allocation = ++allocations;
  if (allocation == failing) return true;
  std::size_t from = failing_from;
  return from != 0 && allocation >= from;
}

// The C library's malloc, past the replacement below where there is one.
void* plain_malloc(std::size_t size) {
#if defined(KORVAXEN_HOOKS_C_LIBRARY)
  return __libc_malloc(size);
#else
  return std::malloc(size);
#endif
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
  if (counted_fails()) return nullptr;
  if (size == 0) size = 1;
  void* block = nullptr;
  if (alignment == 0) {
    block = plain_malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (block != nullptr) ++live;
  return block;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment = 0) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

std::size_t aligned(std::align_val_t alignment) {
  // posix_memalign takes no alignment below that of a pointer.
  return std::max(static_cast<std::size_t>(alignment), sizeof(void*));
}

void release(void* block) {
  if (block == nullptr) return;
  --live;
  std::free(block);
}

}  // namespace

namespace alloc_hook {

void fail_nth(std::size_t nth) {
  allocations = 0;
  failing_from = 0;
  failing = nth;
}

void fail_from(std::size_t nth) {
  allocations = 0;
  failing = 0;
  failing_from = nth;
}

void include_c_library(bool included) { c_library = included; }

std::size_t count() { return allocations; }
void reset_count() { allocations = 0; }
std::size_t live_blocks() { return live; }

}  // namespace alloc_hook

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }

// The aligned forms, which the store's pools use for their chunks.
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, aligned(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(size, aligned(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, aligned(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, aligned(alignment));
}
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}

// The C library's own allocations (a stream's FILE, its buffer, a memory
// stream's room), counted and failed with the others once
// include_c_library() asks for it.
#if defined(KORVAXEN_HOOKS_C_LIBRARY)
extern "C" void* malloc(std::size_t size) {
  if (c_library && counted_fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
  if (c_library && counted_fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, std::size_t size) {
  if (c_library && counted_fails()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(block, size);
}
#endif
