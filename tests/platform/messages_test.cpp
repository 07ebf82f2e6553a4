// Every message for a file that fails and for storage that runs out, byte
// for byte: scripts read them, and korvaxen and the companions say them
// alike.
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "support/bytes_diff.h"

namespace {

TEST(MessagesTest, EachMessageHasItsBytes) {
  struct Case {
    std::string message;
    std::string_view bytes;
  };
  const Case cases[] = {
      {capture_error_message("open", "week.cap"), "\n\nError - Cannot open file \"week.cap\"!\n\n"},
      {capture_error_message("read", "-"), "\n\nError - Cannot read file \"-\"!\n\n"},
      {output_file_message("open", "m.svg"), "\n\nERROR - Cannot open output file \"m.svg\"!\n\n"},
      {output_file_message("write", "con"), "\n\nERROR - Cannot write output file \"con\"!\n\n"},
      {lay_out_map_message("m.png"), "\n\nERROR - Cannot lay out map \"m.png\"!\n\n"},
      {draw_map_message("m.svg"), "\n\nERROR - Cannot draw map \"m.svg\"!\n\n"},
      {std::string(OUT_OF_MEMORY_MESSAGE), "\nOut of memory\n"},
  };
  for (const Case& c : cases) EXPECT_TRUE(same_bytes(c.bytes, c.message));
}

}  // namespace
