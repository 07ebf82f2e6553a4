// The bytes on which the line reader must decide something, and the search
// for the next of them.
//
// A capture is mostly plain text between the bytes that need a decision, so
// the search tests sixteen bytes at once where the processor has SSE2 (every
// x86-64 does), eight at once elsewhere, and looks at single bytes only in
// the word that holds a hit. The eight-byte test never depends on the byte
// order: a word only tells whether it holds a hit, never where.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace special_bytes {

// A line feed ends a line, a carriage return may be dropped before one, 0x1A
// ends the data, a NUL ends a line's text, a form feed is noted so that the
// cleaning of the line knows to look for it; an ESC begins a terminal's
// escape sequence, and shift-out and shift-in (0x0E, 0x0F) switch a
// terminal's character set: a terminal shows none of them, so they are no
// part of the text.
constexpr bool is_special(char c) {
  return c == '\n' || c == '\r' || c == '\x1A' || c == '\0' || c == '\f' || c == '\x1B' ||
         (c | 1) == '\x0F';
}

inline constexpr std::uint64_t ONES = 0x0101010101010101u;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080u;

// Nonzero exactly when some byte of `word` equals `c`.
constexpr std::uint64_t has_byte(std::uint64_t word, unsigned char c) {
  std::uint64_t x = word ^ (ONES * c);
  return (x - ONES) & ~x & HIGHS;
}

// The number of bytes at the start of `from`, at most `size`, that are not
// special.
inline std::size_t ordinary_run(const char* from, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i end_mark = _mm_set1_epi8('\x1A');
  const __m128i nul = _mm_setzero_si128();
  const __m128i form_feed = _mm_set1_epi8('\f');
  const __m128i escape = _mm_set1_epi8('\x1B');
  // Shift-out and shift-in differ in the lowest bit only: one test for both.
  const __m128i low_bit = _mm_set1_epi8(1);
  const __m128i shift = _mm_set1_epi8('\x0F');
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr)),
                     _mm_or_si128(_mm_cmpeq_epi8(chunk, end_mark), _mm_cmpeq_epi8(chunk, nul)));
    hits = _mm_or_si128(
        hits, _mm_or_si128(_mm_cmpeq_epi8(chunk, form_feed), _mm_cmpeq_epi8(chunk, escape)));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(chunk, low_bit), shift));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + at, sizeof word);
    if ((has_byte(word, '\n') | has_byte(word, '\r') | has_byte(word, 0x1A) | has_byte(word, 0) |
         has_byte(word, '\f') | has_byte(word, 0x1B) | has_byte(word | ONES, 0x0F)) != 0) {
      break;
    }
  }
  while (at < size && !is_special(from[at])) ++at;
  return at;
}

}  // namespace special_bytes
