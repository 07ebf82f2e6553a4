// The scan on two threads against the scan on one: the same captures must
// give the same report, byte for byte, whichever way they were read.
#include <gtest/gtest.h>

#include <string>

#include "capture/capture_reader.h"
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

}  // namespace
