#include "map_page.h"

#include <zlib.h>

#include <cmath>
#include <new>
#include <vector>

#include "page_assets.h"
#include "xml_text.h"

namespace {

void append_base64(std::string& out, const unsigned char* bytes, std::size_t size) {
  constexpr std::string_view DIGITS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  out.reserve(out.size() + (size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += DIGITS[(group >> shift) & 0x3F];
  }
  if (i < size) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (i + 1 < size) group |= std::uint32_t{bytes[i + 1]} << 8;
    out += DIGITS[(group >> 18) & 0x3F];
    out += DIGITS[(group >> 12) & 0x3F];
    out += i + 1 < size ? DIGITS[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
}

// Replaces the first place `marker` of `page` from `from` on with `text`;
// returns where the text ends.
std::size_t fill(std::string& page, std::size_t from, std::string_view marker,
                 std::string_view text) {
  std::size_t at = page.find(marker, from);
  if (at == std::string::npos) return from;
  page.replace(at, marker.size(), text);
  return at + text.size();
}

std::string centres_json(std::span<const MapPoint> centres) {
  std::string out;
  if (centres.empty()) return "null";
  out.reserve(centres.size() * 14);
  // Whole points are exact enough for circles of 36; the page's y grows
  // downwards.
  for (std::string_view axis : {"{\"x\":[", "],\"y\":["}) {
    out += axis;
    bool x = axis.front() == '{';
    for (std::size_t i = 0; i < centres.size(); ++i) {
      if (i > 0) out += ',';
      double value = x ? centres[i].x : -centres[i].y;
      out += std::to_string(std::lround(value));
    }
  }
  out += "]}";
  return out;
}

}  // namespace

std::string packed(std::string_view bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<unsigned char> compressed(size);
  int status = compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                         static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
  // The room was enough by compressBound: only memory can fail.
  if (status != Z_OK) throw std::bad_alloc();
  std::string out;
  append_base64(out, compressed.data(), size);
  return out;
}

std::string page_html(std::string_view title, std::string_view data_json,
                      std::span<const MapPoint> centres) {
  using namespace korvaxen_embedded;
  std::string everything = "[";
  everything += data_json;
  everything += ',';
  everything += centres_json(centres);
  everything += ']';
  std::string data = packed(everything);
  everything = std::string();

  std::string library = "/*\n";
  library += LIBRARY_LICENCE;
  library += "*/\n";
  library += LIBRARY;
  std::string title_text = xml_text(title);
  std::string page(PAGE_HTML);
  page.reserve(page.size() + data.size() + library.size() + PAGE_SCRIPT.size() + PAGE_CSS.size());
  // In the order of the places in the page, each after the one before, so
  // that no text put in is taken for a place.
  std::size_t at = 0;
  for (auto [marker, text] :
       {std::pair<std::string_view, std::string_view>{"KORVAXEN-TITLE", title_text},
        {"/*KORVAXEN-STYLE*/", PAGE_CSS},
        {"KORVAXEN-DATA", data},
        {"/*KORVAXEN-LIBRARY*/", library},
        {"/*KORVAXEN-SCRIPT*/", PAGE_SCRIPT}}) {
    at = fill(page, at, marker, text);
  }
  return page;
}
