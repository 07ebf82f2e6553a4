// Damaged captures: a complete capture cut at every length, and with every
// byte in turn replaced, runs through the whole reading, leaves a consistent
// store and gives a well-formed report of that store.
#include <gtest/gtest.h>

#include <string>

#include "capture/capture_reader.h"
#include "reliability/report_shape.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"
#include "support/store_helpers.h"

namespace {

const std::string CAPTURES[] = {
    std::string(KORVAXEN_EXAMPLES) + "/sample.cap",
    std::string(KORVAXEN_TEST_DATA) + "/every_block.cap",
};

// The report of `capture` read from memory, after checking the store. The
// check leaves out the sweep of every number through the index, too slow for
// thousands of runs: what stays is linear in the store's size (the list both
// ways, its ends, the index of each record, each warp list and its targets).
std::string report_of(std::string_view capture, const std::string& what) {
  SectorStore store;
  scan_capture_bytes(store, capture);
  EXPECT_TRUE(verify_store(store, /*sweep=*/false)) << what;
  std::string report = render_report(store);
  EXPECT_TRUE(report_matches_store(report, store)) << what;
  return report;
}

class DamageTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DamageTest, ACaptureCutAnywhereGivesAWellFormedReport) {
  std::string capture = read_file(GetParam());
  for (std::size_t length = 0; length <= capture.size(); ++length) {
    std::string cut = capture.substr(0, length);
    std::string report = report_of(cut, "cut at " + std::to_string(length));
    // The end-of-file mark at a byte ends the capture there, whatever follows.
    std::string marked = capture;
    if (length < marked.size()) marked[length] = '\x1A';
    EXPECT_TRUE(same_bytes(report, report_of(marked, "mark at " + std::to_string(length))))
        << "mark at " << length;
    if (HasFailure()) return;  // one damaged length tells enough
  }
}

INSTANTIATE_TEST_SUITE_P(Captures, DamageTest, ::testing::ValuesIn(CAPTURES), [](const auto& info) {
  std::string name = info.param.substr(info.param.rfind('/') + 1);
  return name.substr(0, name.find('.'));
});

// On the capture that holds every kind of block: thousands of runs each.
TEST(ByteDamageTest, AnyByteReplacedGivesAWellFormedReport) {
  std::string capture = read_file(std::string(KORVAXEN_TEST_DATA) + "/every_block.cap");
  struct Damage {
    const char* name;
    char (*apply)(char);
  } damages[] = {
      {"bits inverted", [](char c) { return static_cast<char>(c ^ 0xFF); }},
      {"low bit flipped", [](char c) { return static_cast<char>(c ^ 0x01); }},
      {"line feed", [](char) { return '\n'; }},
      {"NUL", [](char) { return '\0'; }},
  };
  for (const Damage& damage : damages) {
    for (std::size_t at = 0; at < capture.size(); ++at) {
      std::string damaged = capture;
      damaged[at] = damage.apply(damaged[at]);
      report_of(damaged, std::string(damage.name) + " at " + std::to_string(at));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
