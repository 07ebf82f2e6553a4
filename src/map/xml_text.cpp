/*
 * Converts byte by byte: the switch settles markup characters and permitted whitespace, and the
 * range tests after it drop, copy or translate the rest.
 */
#include "xml_text.h"

#include "cp437.h"

std::string xml_text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&#39;";
        continue;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        continue;
      default:
        break;
    }
    // Tab, line feed and carriage return never get here, having been copied above.
    if (byte < 0x20) continue;
    if (byte < 0x80) {
      out += c;
    } else {
      append_cp437_character(out, byte);
    }
  }
  return out;
}
