// Word-at-a-time searches for the few bytes the capture readers stop at.
//
// A capture is mostly plain text between the bytes that need a decision, so
// the readers test eight bytes at once and only look at single bytes in the
// word that holds a hit. The result never depends on the byte order: a word
// only tells whether it holds a hit, never where.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace byte_scan
