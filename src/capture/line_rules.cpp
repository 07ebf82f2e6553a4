#include "capture/line_rules.h"

#include <algorithm>

void strip_line(LineBuffer& line) {
  char* begin = line.bytes.data();
  char* end =
      std::remove_if(begin, begin + line.length, [](char c) { return c == '\f' || c == '\n'; });
  line.length = static_cast<std::size_t>(end - begin);
}

std::optional<std::string_view> next_token(std::string_view& cursor, std::string_view delimiters) {
  std::size_t start = cursor.find_first_not_of(delimiters);
  if (start == std::string_view::npos) {
    cursor = cursor.substr(cursor.size());
    return std::nullopt;
  }
  std::size_t stop = cursor.find_first_of(delimiters, start);
  if (stop == std::string_view::npos) {
    std::string_view token = cursor.substr(start);
    cursor = cursor.substr(cursor.size());
    return token;
  }
  std::string_view token = cursor.substr(start, stop - start);
  cursor = cursor.substr(stop + 1);
  return token;
}

std::uint16_t read_number(std::string_view text) {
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
