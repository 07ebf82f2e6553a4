// Copies a worker's parse into the chunk that other threads apply.
//
// The worker parses into its own room, which stays in its cache; the copy
// goes past the cache where the processor has such stores (SSE2's
// non-temporal stores), so that the appliers, on other cores, read the
// chunk from memory rather than waiting for lines that the worker's cache
// holds, and the worker's cache keeps its room. In a colour terminal's log,
// where the workers set the pace, this is a tenth of the reading's time
// (doc/performance.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVAXEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVAXEN_SANITIZED 1
#endif
#endif
#if defined(__SSE2__) && !defined(KORVAXEN_SANITIZED)
#include <emmintrin.h>
#endif

// Copies the `size` bytes at `from` to `to`; every store is done when it
// returns. REQUIRES: the two do not overlap.
inline void copy_past_cache(char* to, const char* from, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__) && !defined(KORVAXEN_SANITIZED)
  // The sanitizers cannot see these stores, so their builds take the plain
  // copy, which they check.
  while (at < size && (reinterpret_cast<std::uintptr_t>(to + at) & 15) != 0) {
    to[at] = from[at];
    ++at;
  }
  for (; at + 64 <= size; at += 64) {
    for (std::size_t part = 0; part < 64; part += 16) {
      __m128i line = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + part));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + part), line);
    }
  }
  // These stores are not ordered with the others: all of them must be done
  // before the chunk is handed over.
  _mm_sfence();
#endif
  if (at < size) std::memcpy(to + at, from + at, size - at);
}
