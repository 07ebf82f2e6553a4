#include "line_rules.h"

#include <algorithm>
#include <cstdint>

void strip_line(LineBuffer& line) {
  // Nearly every line has neither byte: its reader left the line feed out and
  // saw no form feed, so the usual line is neither searched nor moved. A
  // viewed line never holds a form feed, so only lines in `bytes` change.
  if (!line.may_hold_form_feed || line.view != nullptr) return;
  char* begin = line.bytes.data();
  char* end =
      std::remove_if(begin, begin + line.length, [](char c) { return c == '\f' || c == '\n'; });
  line.length = static_cast<std::size_t>(end - begin);
}

namespace {

// Delimiter sets are a few bytes long: a plain loop beats a library search.
bool is_delimiter(char c, std::string_view delimiters) {
  for (char d : delimiters) {
    if (c == d) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> next_token(std::string_view& cursor, std::string_view delimiters) {
  std::size_t start = 0;
  while (start < cursor.size() && is_delimiter(cursor[start], delimiters)) ++start;
  if (start == cursor.size()) {
    cursor = cursor.substr(cursor.size());
    return std::nullopt;
  }
  std::size_t stop = start + 1;
  while (stop < cursor.size() && !is_delimiter(cursor[stop], delimiters)) ++stop;
  std::string_view token = cursor.substr(start, stop - start);
  // Past the one delimiter that ended the token, or at the end of the text.
  cursor = cursor.substr(std::min(stop + 1, cursor.size()));
  return token;
}
