// Letter case in ASCII only, whatever the locale: the companions compare
// names that the user typed with fixed ASCII words (".svg").
#pragma once

#include <string>
#include <string_view>

// `text` with A to Z made a to z; every other byte as it is.
inline std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}
