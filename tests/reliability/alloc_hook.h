// A replacement of the global operator new and delete for the
// allocation-failure tests only: it counts allocations and blocks, and can make
// one chosen allocation fail. It is linked into its own test executable, never
// into the program or the main test binary.
#pragma once

#include <cstddef>

namespace alloc_hook {

// Makes the `nth` allocation from now on fail (1 is the very next one) and
// every other one succeed: the throwing forms raise std::bad_alloc, the
// nothrow forms return null. 0 makes none fail.
void fail_nth(std::size_t nth);

// Makes the `nth` allocation from now on and every one after it fail, as when
// storage has run out for good. 0 makes none fail.
void fail_from(std::size_t nth);

// Whether the C library's own allocations (malloc, calloc, realloc: a
// stream's FILE, its buffer) are counted and made to fail too; off at
// first. Without effect under the sanitizers, whose allocator they are.
void include_c_library(bool included);

// Allocations made since the last fail_nth or reset_count, the failed one
// included.
std::size_t count();
void reset_count();

// Blocks allocated through operator new and not yet deleted.
std::size_t live_blocks();

}  // namespace alloc_hook
