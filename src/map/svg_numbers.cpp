#include "svg_numbers.h"

#include <charconv>

std::string_view svg_number(double value, char* room) {
  if (value > -1e-8 && value < 1e-8) value = 0;
  // Fixed with two decimals, rounded as printf's "%.2f" rounds: to the
  // nearest of the exact binary value.
  char* end = std::to_chars(room, room + SVG_NUMBER_ROOM, value, std::chars_format::fixed, 2).ptr;
  std::string_view number(room, static_cast<std::size_t>(end - room));
  std::size_t point = number.find('.');
  if (point == std::string_view::npos) return number;  // "inf", "nan"
  while (number.back() == '0') number.remove_suffix(1);
  if (number.back() == '.') number.remove_suffix(1);
  return number;
}
