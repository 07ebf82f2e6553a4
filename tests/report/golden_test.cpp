// Whole captures against their expected reports, byte for byte: every
// tests/data/NAME.cap with a NAME.report beside it, read in-process and by
// the real program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_reader.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"

namespace {

std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(KORVAXEN_TEST_DATA)) {
    const auto& path = entry.path();
    if (path.extension() != ".cap") continue;
    auto report = path;
    report.replace_extension(".report");
    if (std::filesystem::exists(report)) names.push_back(path.stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string data_path(const std::string& name, const char* extension) {
  return std::string(KORVAXEN_TEST_DATA) + "/" + name + extension;
}

class GoldenTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenTest, InProcessReportMatches) {
  SectorStore store;
  scan_capture(store, data_path(GetParam(), ".cap"));
  std::string report = render_report(store);
  EXPECT_TRUE(same_bytes(read_file(data_path(GetParam(), ".report")), report));
}

TEST_P(GoldenTest, ProgramWritesTheSameReportToAFileAndToAPipe) {
  TempDir dir;
  // Written in text mode: CR LF line ends on Windows.
  std::string expected = as_written(read_file(data_path(GetParam(), ".report")));
  ProcessResult to_file = run_korvaxen_binary({data_path(GetParam(), ".cap"), dir.path("out")});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.output, "");
  EXPECT_TRUE(same_bytes(expected, read_file(dir.path("out"))));

  ProcessResult to_stdout = run_korvaxen_binary({data_path(GetParam(), ".cap")});
  EXPECT_EQ(to_stdout.status, 0);
  EXPECT_TRUE(same_bytes(expected, to_stdout.output));
}

INSTANTIATE_TEST_SUITE_P(Captures, GoldenTest, ::testing::ValuesIn(golden_names()),
                         [](const auto& info) { return info.param; });

TEST(GoldenDataTest, ThereAreGoldenCaptures) { EXPECT_GE(golden_names().size(), 1u); }

}  // namespace

namespace {

// The bundled example: displays and reports interleaved, a sector shown
// twice, a report's data replaced by a later display.
TEST(ExampleCaptureTest, ReportMatches) {
  ProcessResult result = run_korvaxen_binary({std::string(KORVAXEN_EXAMPLES) + "/sample.cap"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(
      same_bytes(as_written(read_file(data_path("example_sample", ".report"))), result.output));
}

// The same capture as a colour terminal logs it, its escape sequences in the
// keywords, the numbers, the texts and between CR and LF, gives the same
// report, byte for byte.
TEST(ExampleCaptureTest, TheColouredLogGivesTheSameReport) {
  std::string coloured = read_file(std::string(KORVAXEN_EXAMPLES) + "/coloured.cap");
  ASSERT_NE(coloured.find("\x1B["), std::string::npos);
  ProcessResult result = run_korvaxen_binary({std::string(KORVAXEN_EXAMPLES) + "/coloured.cap"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(
      same_bytes(as_written(read_file(data_path("example_sample", ".report"))), result.output));
}

}  // namespace
