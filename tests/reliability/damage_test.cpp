// Damaged captures: a complete capture cut at every length, and with every
// byte in turn replaced, runs through the whole pipeline, leaves a consistent
// store and gives a well-formed report of that store.
#include <gtest/gtest.h>

#include <string>

#include "capture/capture_reader.h"
#include "reliability/report_shape.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"

namespace {

const std::string CAPTURES[] = {
    std::string(KORVAXEN_EXAMPLES) + "/sample.cap",
    std::string(KORVAXEN_TEST_DATA) + "/every_block.cap",
};

// The links of the store, checked in time linear in its size (verify_store
// also sweeps every number, too slow for thousands of runs): the list both
// ways, its ends, the index of each record, each warp list and its targets.
::testing::AssertionResult links_hold() {
  const SectorNode* last = nullptr;
  for (const SectorNode* node = sector_head; node != nullptr; last = node, node = node->next) {
    if (node->prev != last || find_sector(node->number) != node) {
      return ::testing::AssertionFailure() << "sector " << node->number << " is half linked";
    }
    const WarpLink* previous = nullptr;
    for (const WarpLink* link = node->warps_head; link != nullptr;
         previous = link, link = link->next) {
      if (link->prev != previous || link->target != find_sector(link->target_number)) {
        return ::testing::AssertionFailure() << "a warp of " << node->number << " is half linked";
      }
    }
    if (node->warps_tail != previous) {
      return ::testing::AssertionFailure() << "the warps of " << node->number << " lose their tail";
    }
  }
  if (sector_tail != last) return ::testing::AssertionFailure() << "the tail is not the last";
  return ::testing::AssertionSuccess();
}

// The report of `capture` read from memory, after checking the store.
std::string report_of(std::string_view capture, const std::string& what) {
  free_all_sectors();
  scan_capture_bytes(capture);
  EXPECT_TRUE(links_hold()) << what;
  sort_sectors();
  EXPECT_TRUE(links_hold()) << what << ", sorted";
  std::string report = render_report();
  EXPECT_TRUE(report_matches_store(report)) << what;
  free_all_sectors();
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
