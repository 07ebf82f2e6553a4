// Word-at-a-time searches for the few bytes the capture readers stop at.
//
// A capture is mostly plain text between the bytes that need a decision, so
// the readers test sixteen bytes at once where the processor has SSE2 (every
// x86-64 does), eight at once elsewhere, and only look at single bytes in the
// word that holds a hit. The eight-byte result never depends on the byte
// order: a word only tells whether it holds a hit, never where.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_scan {

inline constexpr std::uint64_t ONES = 0x0101010101010101u;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Nonzero exactly when some byte of `word` is zero.
constexpr std::uint64_t has_zero(std::uint64_t word) { return (word - ONES) & ~word & HIGHS; }

// Nonzero exactly when some byte of `word` equals `c`.
constexpr std::uint64_t has_byte(std::uint64_t word, unsigned char c) {
  return has_zero(word ^ (ONES * c));
}

inline std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The index of the first byte of `bytes` that is `a` or `b`, or `size`.
inline std::size_t find_either(const char* bytes, std::size_t size, char a, char b) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, first), _mm_cmpeq_epi8(chunk, second));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word = load_word(bytes + at);
    if ((has_byte(word, static_cast<unsigned char>(a)) |
         has_byte(word, static_cast<unsigned char>(b))) != 0) {
      break;
    }
  }
  while (at < size && bytes[at] != a && bytes[at] != b) ++at;
  return at;
}

}  // namespace byte_scan
