// The rules by which every reader of a capture cleans a line, matches a
// keyword, splits a list into tokens and reads a number.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr std::size_t LINE_BUFFER_SIZE = 512;

// One line of the capture, or one piece of a longer line, as a LineReader
// left it: at most LINE_BUFFER_SIZE - 1 bytes of translated text, the line
// feed that ended it counted among them but left out of the text.
struct LineBuffer {
  // Left uninitialised: a reader makes one per block it reads, and only the
  // bytes that a read stored are ever looked at.
  std::array<char, LINE_BUFFER_SIZE> bytes;
  // Null while the text is in `bytes`; otherwise the text lies in the
  // reader's own bytes, as read_line left it there (no form feed, no NUL).
  const char* view = nullptr;
  // Bytes up to the first NUL: a NUL ends the line's text for every step
  // after reading, though the bytes behind it were read as part of the line.
  std::size_t length = 0;
  // False only when the reader that filled the buffer saw no form feed in it,
  // which spares strip_line its search; a buffer filled by hand is searched.
  bool may_hold_form_feed = true;

  std::string_view text() const { return {view != nullptr ? view : bytes.data(), length}; }
};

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
