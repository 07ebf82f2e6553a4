/*
 * Checks the finished report byte for byte, and the stream that carries it to memory or to a file.
 * Most report tests turn a capture into a checked store and compare the rendered text with
 * literals, so a change of wording, spacing or section order shows up here. The stream tests write
 * through `ReportStream` directly and look at the target only after `finish()`. Memory serves as
 * the reference: what a file receives is compared with what the same calls put into a string.
 */
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "report_format.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

// The store of `capture`, sorted as the run sorts it before writing, after
// checking it.
SectorStore sorted_store(std::string_view capture) {
  SectorStore store = store_from(capture);
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not compile
  // in a function that returns a store.
  EXPECT_TRUE(verify_store(store));
  return store;
}

std::string report_of(std::string_view capture) { return render_report(sorted_store(capture)); }

TEST(ConsoleNameTest, ConInAnyCaseIsTheConsole) {
  for (std::string_view name : {"con", "CON", "Con", "cOn"}) EXPECT_TRUE(is_console_name(name));
  // The whole name has to match, so a prefix, a longer word, an extension, a folder or a leading
  // blank each make it an ordinary file name.
  for (std::string_view name : {"", "co", "conn", "con.txt", "./con", " con"}) {
    EXPECT_FALSE(is_console_name(name)) << name;
  }
}

TEST(ReportWriterTest, SectionsAndTheirOrder) {
  std::string report = report_of(
      "Sector: 4\nPlanet: P4\nFighters in sector: F4\nOther Ships:\nS4\nWarps lead to: 1\n\n"
      "Sector: 2\nPlanet: P2\nOther Ships:\nS2a\nS2b\nWarps lead to: 4\n\n");
  // The capture shows sector 4 before 2, yet each section lists 2 first, while the ships of sector
  // 2 keep their capture order. In the tree, 2 leads to 4 and 4 to 1, which was never displayed
  // and so ends in '?'. The literals are split after \xC0 because a hex escape would otherwise
  // swallow the digits that follow.
  std::string expected =
      std::string(PLANET_LIST_HEADING) + "Sector: 2 - P2\nSector: 4 - P4\n" +
      std::string(SEPARATOR) + "\f\n" + std::string(SHIP_LIST_HEADING) +
      "Sector: 2 ...\nS2a\nS2b\n\nSector: 4 ...\nS4\n\n" + std::string(SEPARATOR) + "\f\n" +
      std::string(FIGHTER_LIST_HEADING) + "Sector: 4 - F4\n" + std::string(SEPARATOR) + "\f\n" +
      std::string(SEPARATOR) + "Sector: 2\nPlanet: P2\nOther Ships:\nS2a\nS2b\nWarps lead to: 4\n" +
      std::string(SEPARATOR) +
      "Sector: 4\nPlanet: P4\nFighters in sector: F4\nOther Ships:\nS4\n"
      "Warps lead to: 1\n" +
      std::string(SEPARATOR) + "\f\n" +
      "002\xBF\n   \xC0"
      "004\xBF\n       \xC0"
      "001?\n";
  EXPECT_TRUE(same_bytes(expected, report));
}

TEST(ReportWriterTest, TextsAreWrittenAsStored) {
  std::string report = report_of("Sector: 3\nPort: \x01\xFF\r\t\n\n");
  EXPECT_NE(report.find("Port: \x01\xFF\r\t\n"), std::string::npos) << visible(report);
}

TEST(ReportWriterTest, Utf8GlyphsReplaceOnlyTheTreeBytes) {
  // In code page 437 the bytes C3 and B3 of this port name are themselves box-drawing glyphs, so
  // swapping glyphs in the finished report would damage the name.
  SectorStore store = sorted_store(
      "Sector: 1\nPort: \xC3\xB3\nWarps lead to: 2, 3\n\nSector: 2\nWarps lead to: 1\n\n");
  std::string report = render_report(store, UTF8_GLYPHS);
  EXPECT_NE(report.find("Port: \xC3\xB3\n"), std::string::npos);
  std::string tree = report.substr(report.rfind("\f\n") + 2);
  // Sector 2 leads back to 1, already expanded, hence the L; sector 3 was never displayed, hence
  // the '?'.
  EXPECT_EQ(tree, "001\u2510\n   \u251C002\u2510\n   \u2502   \u2514001L\n   \u2514003?\n");
}

TEST(ReportWriterTest, WriteReportToAFileAndItsFailures) {
  TempDir dir;
  SectorStore store = sorted_store("Sector: 1\n");
  write_report(store, dir.path("report.txt"));
  // A report file is written in text mode: CR LF line ends on Windows.
  EXPECT_TRUE(same_bytes(as_written(render_report(store)), read_file(dir.path("report.txt"))));

  std::string missing_folder = dir.path("no/such/folder/report.txt");
  try {
    write_report(store, missing_folder);
    ADD_FAILURE() << "opened " << missing_folder;
  } catch (const ReportError& error) {
    EXPECT_EQ(std::string(error.what()),
              "\n\nERROR - Cannot open output file \"" + missing_folder + "\"!\n\n");
  }
  try {
    // On Linux this device opens normally but refuses every write for lack of space, which reaches
    // the second message rather than the first.
    write_report(store, "/dev/full");
    ADD_FAILURE() << "wrote to /dev/full";
  } catch (const ReportError& error) {
    EXPECT_EQ(std::string(error.what()), "\n\nERROR - Cannot write output file \"/dev/full\"!\n\n");
  }
}

TEST(ReportStreamTest, TreeNumbersHaveAtLeastThreeDigits) {
  struct Case {
    std::uint16_t number;
    std::string_view written;
  } cases[] = {
      {1, "001"},   {9, "009"},   {10, "010"},    {99, "099"},
      {100, "100"}, {999, "999"}, {1000, "1000"}, {65535, "65535"},
  };
  for (const Case& c : cases) {
    std::string memory;
    ReportStream out(&memory);
    out.write_number_padded(c.number);
    out.finish();
    EXPECT_EQ(memory, c.written) << c.number;
  }
}

TEST(ReportStreamTest, LargeWritesPassThroughTheBufferIntact) {
  std::string memory;
  ReportStream out(&memory);
  std::string big(3 << 20, 'b');
  out.write("a");
  out.write(big);
  out.repeat('*', 5 << 20);
  out.write_number_padded(7);
  out.write_number_padded(65535);
  out.finish();
  // 1 + 3,145,728 + 5,242,880 + 3 + 5 = 8,388,617 bytes; the last eight are "007" and "65535" with
  // nothing between them.
  EXPECT_EQ(memory.size(), 1 + big.size() + (5u << 20) + 3 + 5);
  EXPECT_EQ(memory.substr(memory.size() - 8), "00765535");
}

// A file's report passes through several buffers that a thread writes in
// turn, while the stream fills the next: the file must get every byte once,
// in order, as memory does, with the small buffers and the large ones.
TEST(ReportStreamTest, AFileGetsTheBytesThatMemoryGets) {
  auto write_pieces = [](ReportStream& out) {
    for (std::uint32_t piece = 0; piece < 200000; ++piece) {
      // The cast wraps, so piece 65536 writes 0 again.
      out.write_number(static_cast<std::uint16_t>(piece));
      out.repeat(static_cast<char>('a' + piece % 26), piece % 61);
      out.put('\n');
    }
    out.finish();
  };
  std::string memory;
  ReportStream to_memory(&memory);
  write_pieces(to_memory);
  // Guards the test's own premise: the letters alone come to 5,999,601 bytes, above the 5,242,880
  // asked for.
  ASSERT_GT(memory.size(), std::size_t{5} << 20);

  TempDir dir;
  for (std::size_t expected : {std::size_t{0}, ReportStream::LARGE_REPORT}) {
    std::string path = dir.path("report.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    {
      // The inner block destroys the stream while `file` is still open; closing the file stays
      // with the test.
      ReportStream to_file(file, path, expected);
      write_pieces(to_file);
    }
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_TRUE(same_bytes(memory, read_file(path))) << "expecting " << expected << " bytes";
  }
}

}  // namespace
