// The map page's data: the JSON text its script reads, and how the page
// packs it.
#include "page_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>

#include "map/map_command.h"
#include "map_page.h"
#include "map_render.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/command_cases.h"
#include "support/store_helpers.h"

namespace {

// The capture has texts in code page 437, a warp listed twice, an empty
// port text, a sector known only from a scout report, one that only a warp
// leads to, ship lines, a mine and fighters of each kind: the golden file
// holds each as the page's script reads it.
TEST(PageDataTest, ThePagesDataIsTheGoldenFile) {
  SectorStore store = store_from(read_file(std::string(KORVAXEN_TEST_DATA) + "/page.cap"));
  std::string json = page_data_json(store, describe_map(store)) + "\n";
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/page.json"), json));
}

TEST(PageDataTest, TextsAreJsonStringsOfTheirCharacters) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "\"\""},
      {"plain (SBB)", "\"plain (SBB)\""},
      {"\"quoted\" \\ back", "\"\\\"quoted\\\" \\\\ back\""},
      {std::string_view("\x00\x01\t\x1f", 4), "\"\\u0000\\u0001\\u0009\\u001f\""},
      {"Caf\x82 \xb3 \xfe\xff \x7f", "\"Café │ ■\u00a0 \x7f\""},
      {"</script>", "\"</script>\""},
  };
  for (auto [text, json] : cases) {
    std::string out;
    append_json_string(out, text);
    EXPECT_TRUE(same_bytes(json, out)) << visible(text);
  }
}

std::string unbase64(std::string_view text) {
  constexpr std::string_view DIGITS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    group = (group << 6) | static_cast<std::uint32_t>(DIGITS.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

// Every length modulo 3 ends its base64 differently.
TEST(PageDataTest, PackedDataUnpacksToItsBytes) {
  for (std::string bytes : {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
                            std::string(100000, '\xff')}) {
    std::string text = packed(bytes);
    EXPECT_EQ(text.size() % 4, 0U);
    EXPECT_EQ(
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
        std::string::npos);
    std::string compressed = unbase64(text);
    std::string out(bytes.size() + 1, '\0');
    uLongf size = out.size();
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
              Z_OK);
    out.resize(size);
    EXPECT_TRUE(same_bytes(bytes, out)) << bytes.size();
  }
}

// The data of the page that korvaxen-map writes of the text between its
// "map-data" element's tags: the JSON of [data, centres].
std::string data_of_page(const std::string& page) {
  std::size_t data = page.find("id=\"map-data\">") + 14;
  std::string compressed = unbase64(page.substr(data, page.find('<', data) - data));
  std::string out(compressed.size() * 20 + 1000, '\0');
  uLongf size = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()),
            Z_OK);
  out.resize(size);
  return out;
}

// A part of the map as korvaxen-map writes its page: the route 10, 30, 14,
// 16, 17 past the avoided 13 and the sectors within 1 of it and of 21, the
// route's and the centre's flags, warps that lead beyond the part, each
// sector's warps whole, and the centres the layout gave.
TEST(PageDataTest, APartsPageHoldsItsGoldenData) {
  TempDir dir;
  expect_command_runs(map_command, "korvaxen-map",
                      std::string(KORVAXEN_TEST_DATA) + "/map_part.cap",
                      {{{"--route", "10", "17", "--avoid", "13", "--within", "1", "--around", "21",
                         "@", dir.path("part.html")},
                        0,
                        "",
                        ""}});
  std::string both = data_of_page(read_file(dir.path("part.html")));
  std::string golden = read_file(std::string(KORVAXEN_TEST_DATA) + "/map_part_route.json");
  // The golden file ends in a line feed, where the page's data has the comma
  // before the centres.
  ASSERT_FALSE(golden.empty());
  std::string expected = "[";
  expected.append(golden, 0, golden.size() - 1).push_back(',');
  EXPECT_TRUE(same_bytes(expected, both.substr(0, expected.size())));
  // A build that cannot lay maps out leaves the layout to the browser.
  if (can_draw_pictures()) {
    EXPECT_TRUE(std::string_view(both).substr(expected.size()).starts_with("{\"x\":["));
  } else {
    EXPECT_TRUE(same_bytes("null]", both.substr(expected.size())));
  }
}

// The page's places are filled in order, so that a text that reads like a
// place (a heading, the data) is never taken for one.
TEST(PageDataTest, ThePageHoldsItsPartsOnceEach) {
  std::string page = page_html("A <title> KORVAXEN-DATA", "{\"x\":\"/*KORVAXEN-SCRIPT*/\"}", {});
  EXPECT_NE(page.find("<title>A &lt;title&gt; KORVAXEN-DATA</title>"), std::string::npos);
  for (std::string_view place :
       {"/*KORVAXEN-STYLE*/", "/*KORVAXEN-LIBRARY*/", "/*KORVAXEN-SCRIPT*/", ">KORVAXEN-DATA<"}) {
    EXPECT_EQ(page.find(place), std::string::npos) << place;
  }
  EXPECT_TRUE(same_bytes("[{\"x\":\"/*KORVAXEN-SCRIPT*/\"},null]", data_of_page(page)));
}

}  // namespace
