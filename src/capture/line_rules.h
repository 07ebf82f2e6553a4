// The rules by which every reader of a capture cleans a line, matches a
// keyword, splits a list into tokens and reads a number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "line_reader.h"

// Removes every form feed and line feed from the line's text, wherever they
// stand. Carriage returns, tabs and blanks stay. A line that a LineReader
// filled holds no line feed, and a form feed only when it says so.
void strip_line(LineBuffer& line);

// True when `text` begins with `keyword`, byte for byte, case included.
inline bool match_keyword(std::string_view text, std::string_view keyword) {
  return text.starts_with(keyword);
}

// Skips every character of `delimiters` at the cursor; if the text ends there
// there is no token. Otherwise returns the token, which runs to the next
// delimiter or the end of the text, and moves the cursor past that one
// delimiter. Tokens are never empty.
std::optional<std::string_view> next_token(std::string_view& cursor, std::string_view delimiters);

// Skips leading blanks and tabs, takes one optional '-' or '+', then reads the
// decimal digits that follow; returns their value, negated after '-', modulo
// 65536. No digits give 0.
// (Inline: the warp lists call it for every number.)
inline std::uint16_t read_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  // Unsigned arithmetic wraps, which is exactly the modulo 65536 reading.
  std::uint16_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[at] - '0'));
  }
  return negative ? static_cast<std::uint16_t>(0u - value) : value;
}
