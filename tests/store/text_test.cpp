#include "store/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace {

// Short texts live in the object, long ones on the heap; a text that moves
// between the two must read back as assigned every time.
TEST(TextTest, KeepsWhatWasAssignedAcrossEveryLength) {
  Text text;
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  for (std::size_t size : {0, 1, 47, 48, 49, 64, 65, 10, 300, 48, 511, 0, 120}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + (i * 7 + size) % 26);
    text.assign(bytes);
    EXPECT_FALSE(text.is_null()) << size;
    EXPECT_TRUE(text) << size;
    EXPECT_EQ(text.view(), bytes) << size;
  }
  text.clear();
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  // A cleared text that kept its heap storage takes texts of any length.
  text.assign(std::string(200, 'z'));
  EXPECT_EQ(text.view(), std::string(200, 'z'));
  text.clear();
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  text.assign("short");
  EXPECT_EQ(text.view(), "short");
  text.assign(std::string(511, 'y'));
  EXPECT_EQ(text.view(), std::string(511, 'y'));
  text.assign(std::string("\0\xFF", 2));
  EXPECT_EQ(text.view(), std::string_view("\0\xFF", 2));
}

}  // namespace
