// A capture's texts as text of an XML document: entities, code page 437 as
// UTF-8, and the control bytes that XML forbids left out.
#include "xml_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/bytes_diff.h"

namespace {

using namespace std::string_view_literals;

TEST(XmlTextTest, EachKindOfByte) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {""sv, ""sv},
      {"Alder Post, Class 2 (BSB)"sv, "Alder Post, Class 2 (BSB)"sv},
      {"&<>\"'"sv, "&amp;&lt;&gt;&quot;&#39;"sv},
      {"&amp;"sv, "&amp;amp;"sv},
      // Code page 437's upper half: its first and last bytes, a letter, the
      // tree's line, a sign beyond two bytes of UTF-8.
      {"\x80"sv, "\xC3\x87"sv},                                      // Ç
      {"\x82"sv, "\xC3\xA9"sv},                                      // é
      {"\xB3\xC3\xC0"sv, "\xE2\x94\x82\xE2\x94\x9C\xE2\x94\x94"sv},  // │├└
      {"\x9E"sv, "\xE2\x82\xA7"sv},                                  // ₧
      {"\xFF"sv, "\xC2\xA0"sv},                                      // no-break space
      // Tab, line feed and carriage return stay; the other control bytes
      // (NUL and escape too) go; 0x7F is text to XML.
      {"a\tb\nc\rd"sv, "a\tb\nc\rd"sv},
      {"a\x00"
       "b\x01\x1B[0mc\x1F"sv,
       "ab[0mc"sv},
      {"\x7F"sv, "\x7F"sv},
  };
  for (const auto& [cp437, xml] : cases) EXPECT_TRUE(same_bytes(xml, xml_text(cp437)));
}

}  // namespace
