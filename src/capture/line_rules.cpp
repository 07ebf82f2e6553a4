#include "capture/line_rules.h"

#include <algorithm>
#include <cstdint>

#include "capture/byte_scan.h"

void strip_line(LineBuffer& line) {
  // Nearly every line's only such byte is its closing line feed: drop that
  // first, and search the rest only when a form feed may be there, so that
  // the usual line is read once and moved not at all. A viewed line never
  // holds a form feed, so only lines in `bytes` are ever changed.
  std::size_t length = line.length;
  if (length != 0 && line.text()[length - 1] == '\n') --length;
  if (!line.may_hold_form_feed || line.view != nullptr) {
    line.length = length;
    return;
  }
  char* begin = line.bytes.data();
  char* end = begin + length;
  char* first =
      begin + byte_scan::find_either(begin, static_cast<std::size_t>(end - begin), '\f', '\n');
  if (first != end) {
    end = std::remove_if(first, end, [](char c) { return c == '\f' || c == '\n'; });
  }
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
