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
//
// Form feed, carriage return, shift-out and shift-in are the four bytes
// 0x0C to 0x0F, and 0x1A and ESC the two bytes 0x1A and 0x1B: each group is
// one test of the byte with its low bits cleared, so the eight bytes take
// four tests.
constexpr bool is_special(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte == '\0' || byte == '\n' || (byte & 0xFC) == 0x0C || (byte & 0xFE) == 0x1A;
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
  const __m128i nul = _mm_setzero_si128();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i low_two = _mm_set1_epi8(static_cast<char>(0xFC));
  const __m128i form_feed_to_shift_in = _mm_set1_epi8(0x0C);
  const __m128i low_one = _mm_set1_epi8(static_cast<char>(0xFE));
  const __m128i end_mark_or_escape = _mm_set1_epi8(0x1A);
  for (; at + 16 <= size; at += 16) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, nul), _mm_cmpeq_epi8(chunk, lf)),
        _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(chunk, low_two), form_feed_to_shift_in),
                     _mm_cmpeq_epi8(_mm_and_si128(chunk, low_one), end_mark_or_escape)));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
  }
#endif
  for (; at + 8 <= size; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, from + at, sizeof word);
    if ((has_byte(word, 0) | has_byte(word, '\n') | has_byte(word & (ONES * 0xFC), 0x0C) |
         has_byte(word & (ONES * 0xFE), 0x1A)) != 0) {
      break;
    }
  }
  while (at < size && !is_special(from[at])) ++at;
  return at;
}

}  // namespace special_bytes
