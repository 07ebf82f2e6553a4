// The scan on two threads, and the scan of segments on several, against the
// scan on one: the same captures must give the same store, byte for byte,
// whichever way they were read.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "capture/segment_scan.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"
#include "support/store_helpers.h"

namespace {

const std::string DATA = KORVAXEN_TEST_DATA;

// Displays of every line kind with sectors shown again and scout and
// battle-group reports between them: about 4 MB of operations, so the
// reading thread fills the queue's blocks many times round and waits for the
// store's side, and a report's lines fall on block boundaries.
std::string many_block_capture() {
  std::string capture;
  for (int i = 1; i <= 20000; ++i) {
    int number = i * 7919 % 30011 + 1;  // shown again now and then, in no order
    std::string n = std::to_string(number);
    capture += "Sector: " + n + "\r\nPort: Dock " + n + "\r\nPlanet: World " + n +
               "\r\nFighters in sector: " + std::to_string(i) + "\r\n";
    if (i % 5 == 0) capture += "** WARNING! SECTOR IS MINED! **\r\n";
    capture += "Other Ships:\r\n  Pilot " + n + "\r\n\f  Pilot " + std::to_string(i) + "\r\n";
    capture += "Warps lead to: " + std::to_string(number % 30011 + 1) + ", " +
               std::to_string(i % 40000 + 1) + "\r\n\r\n";
    if (i % 11 == 0) {
      capture += "*** Scout Report ***\r\nYour scout found a SECTOR MINE in sector " +
                 std::to_string(i + 30000) + "!\r\nSector: " + std::to_string(i + 30001) +
                 " - defended by " + n + " (Pact)\r\nSector: " + n + " - Planet: Rock\r\n" +
                 "Sector: " + n + " - Port: Stall\r\n*** End of Report ***\r\n";
    }
  }
  return capture;
}

template <class Scan>
std::string report_of(const std::string& bytes, Scan scan) {
  free_all_sectors();
  CaptureStream capture(bytes);
  scan(capture);
  EXPECT_TRUE(verify_store());
  sort_sectors();
  std::string report = render_report();
  free_all_sectors();
  return report;
}

TEST(ScannerTest, OneThreadAndTwoGiveTheSameReport) {
  struct Case {
    const char* name;
    std::string capture;
  } cases[] = {
      {"every block", read_file(DATA + "/every_block.cap")},
      {"report example", read_file(DATA + "/report_example.cap")},
      {"ships and empty texts", read_file(DATA + "/ships_and_empty_texts.cap")},
      {"sample", read_file(std::string(KORVAXEN_EXAMPLES) + "/sample.cap")},
      {"many blocks", many_block_capture()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string two = report_of(c.capture, [](CaptureStream& in) { scan_capture_stream(in); });
    std::string one =
        report_of(c.capture, [](CaptureStream& in) { scan_capture_stream_alone(in); });
    EXPECT_TRUE(same_bytes(two, one));
  }
  // The golden report holds for both, so neither way matches the other by
  // sharing a fault.
  EXPECT_TRUE(same_bytes(read_file(DATA + "/every_block.report"),
                         report_of(read_file(DATA + "/every_block.cap"),
                                   [](CaptureStream& in) { scan_capture_stream_alone(in); })));
}

// The store as one thread leaves it, list order included, and as the
// segment scan leaves it.
std::string store_read_alone(const std::string& capture) {
  free_all_sectors();
  CaptureStream stream(capture);
  scan_capture_stream_alone(stream);
  std::string store = describe_store();
  free_all_sectors();
  return store;
}

std::string store_read_in_segments(const ByteSource& source, std::uint64_t segment,
                                   std::size_t workers) {
  free_all_sectors();
  scan_capture_segments(source, segment, workers);
  EXPECT_TRUE(verify_store());
  std::string store = describe_store();
  free_all_sectors();
  return store;
}

// Captures whose blocks cross segment boundaries in every way: a report many
// segments long, whose sector lines a worker that begins inside it takes
// for displays; lines longer than a line buffer; CR LF with the CR ending a
// segment; an end mark; no line feed at all; a display cut off at the end.
std::vector<std::pair<const char*, std::string>> crossing_captures() {
  std::string long_report = "*** Scout Report ***\n";
  for (int i = 1; i <= 400; ++i) {
    long_report += "Sector: " + std::to_string(i) + " - Port: Stall " + std::to_string(i) + "\n";
  }
  long_report += "*** End of Report ***\nSector: 9\nPort: After\n\n";
  std::string long_lines;
  for (int i = 1; i <= 30; ++i) {
    long_lines += "Sector: " + std::to_string(i) + "\r\nPort: " + std::string(700 + i, 'p') +
                  "\r\nOther Ships:\r\n" + std::string(1500, 's') +
                  "\r\nWarps lead to: " + std::to_string(i + 1) + "\r\n" + std::string(1100, 'x') +
                  "Sector: 77\r\n";
  }
  std::string end_mark = many_block_capture().substr(0, 50000);
  end_mark += "\x1A" + many_block_capture().substr(50000, 50000);
  return {
      {"many blocks", many_block_capture().substr(0, 400000)},
      {"a long report", long_report + long_report},
      {"long lines", long_lines},
      {"an end mark", end_mark},
      {"no line feed", "Sector: 5\rPort: X\r" + std::string(3000, 'z')},
      {"cut off", "Sector: 1\nWarps lead to: 2\n\nSector: 2\nPort: Half"},
      {"every block", read_file(DATA + "/every_block.cap")},
      {"sample", read_file(std::string(KORVAXEN_EXAMPLES) + "/sample.cap")},
      {"empty", ""},
  };
}

TEST(SegmentScanTest, SegmentsOfAnySizeGiveTheStoreOfOneThread) {
  for (const auto& [name, capture] : crossing_captures()) {
    std::string expected = store_read_alone(capture);
    MemorySource source(capture);
    for (std::uint64_t segment : {1, 2, 3, 5, 17, 64, 511, 512, 513, 4096, 65536}) {
      for (std::size_t workers : {1, 3}) {
        SCOPED_TRACE(std::string(name) + ", segments of " + std::to_string(segment) + ", " +
                     std::to_string(workers) + " workers");
        EXPECT_TRUE(same_bytes(expected, store_read_in_segments(source, segment, workers)));
      }
    }
  }
}

// Random captures built from the pieces that decide something: keywords of
// every block, numbers, line ends of every kind, end marks and NULs.
TEST(SegmentScanTest, RandomCapturesGiveTheStoreOfOneThread) {
  const std::vector<std::string> pieces = {"Sector: ",
                                           "Sector  : ",
                                           "Port: ",
                                           "Planet: ",
                                           "Warps lead to: ",
                                           "Other Ships:",
                                           "Fighters in sector: ",
                                           "** WARNING! SECTOR IS MINED! **",
                                           "*** Scout Report ***",
                                           "*** Battle Group Report ***",
                                           "*** End of Report ***",
                                           " - Port: ",
                                           " - Planet: ",
                                           " - defended by ",
                                           "Your scout found a SECTOR MINE in sector ",
                                           "1",
                                           "42",
                                           "65535",
                                           "0",
                                           ", ",
                                           " ",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           "\f",
                                           std::string(1, '\0'),
                                           "\x1A",
                                           std::string(600, 'w')};
  std::mt19937 random(20261222);
  for (int round = 0; round < 150; ++round) {
    std::string capture;
    std::size_t length = random() % 3000;
    while (capture.size() < length) {
      // The end mark and the long word come rarely, line feeds often.
      std::size_t piece = random() % pieces.size();
      if ((piece >= pieces.size() - 2 && random() % 20 != 0)) continue;
      capture += pieces[piece];
      if (random() % 3 == 0) capture += "\n";
    }
    std::string expected = store_read_alone(capture);
    MemorySource source(capture);
    std::uint64_t segment = 1 + random() % 300;
    SCOPED_TRACE("round " + std::to_string(round) + ", segments of " + std::to_string(segment));
    ASSERT_TRUE(same_bytes(expected, store_read_in_segments(source, segment, 1 + random() % 4)));
  }
}

// A capture file of several megabytes is read in segments by positioned
// reads of the file (where the machine has the cores for it).
TEST(SegmentScanTest, ALargeFileGivesTheStoreOfOneThread) {
  std::string capture = many_block_capture() + many_block_capture();
  ASSERT_GT(capture.size(), std::size_t{4} << 20);
  TempDir dir;
  std::string path = dir.path("large.cap");
  write_file(path, capture);
  free_all_sectors();
  scan_capture(path);
  EXPECT_TRUE(verify_store());
  std::string store = describe_store();
  free_all_sectors();
  EXPECT_TRUE(same_bytes(store_read_alone(capture), store));
}

// A source whose first read of the bytes around `bad` fails: a worker that
// meets it gives its segment up, and the calling thread, reading that part
// again itself, gets the bytes.
class FailingOnceSource final : public ByteSource {
 public:
  FailingOnceSource(std::string_view bytes, std::uint64_t bad) : memory_(bytes), bad_(bad) {}
  std::uint64_t size() const override { return memory_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<char> to) const override {
    if (offset <= bad_ && bad_ < offset + to.size() && !failed_.exchange(true)) {
      throw CaptureError(capture_error_message("read", "flaky.cap"));
    }
    return memory_.read_at(offset, to);
  }

 private:
  MemorySource memory_;
  std::uint64_t bad_;
  mutable std::atomic<bool> failed_ = false;
};

TEST(SegmentScanTest, AWorkerThatFailsIsReadAgainByTheCallingThread) {
  std::string capture = many_block_capture().substr(0, 300000);
  std::string expected = store_read_alone(capture);
  for (std::uint64_t bad : {10, 100000, 299990}) {
    FailingOnceSource source(capture, bad);
    SCOPED_TRACE("failing at " + std::to_string(bad));
    EXPECT_TRUE(same_bytes(expected, store_read_in_segments(source, 20000, 3)));
  }
}

// A read that always fails there fails the scan, with the store whole and
// holding what came before it.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string_view bytes, std::uint64_t bad) : memory_(bytes), bad_(bad) {}
  std::uint64_t size() const override { return memory_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<char> to) const override {
    if (offset + to.size() > bad_) throw CaptureError(capture_error_message("read", "bad.cap"));
    return memory_.read_at(offset, to);
  }

 private:
  MemorySource memory_;
  std::uint64_t bad_;
};

TEST(SegmentScanTest, AReadThatKeepsFailingFailsTheScan) {
  std::string capture = many_block_capture().substr(0, 300000);
  FailingSource source(capture, 200000);
  free_all_sectors();
  try {
    scan_capture_segments(source, 20000, 3);
    ADD_FAILURE() << "the scan read past a failing read";
  } catch (const CaptureError& error) {
    EXPECT_EQ(std::string(error.what()), "\n\nError - Cannot read file \"bad.cap\"!\n\n");
  }
  EXPECT_TRUE(verify_store());
  EXPECT_NE(find_sector(7920), nullptr);  // the first display
  free_all_sectors();
}

}  // namespace
