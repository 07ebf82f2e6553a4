// Every allocation of a complete run made to fail in turn. A run must end
// either normally with the full report or with "Out of memory" and exit
// status 3; a run that fails while the capture is read leaves no report file;
// and the store that a failed reading leaves behind is consistent and frees
// cleanly. Each failing run is a child process, so that a crash or a hang is
// reported for its allocation instead of ending the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/run.h"
#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "capture/segment_scan.h"
#include "reliability/alloc_hook.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"
#include "support/store_helpers.h"

namespace {

const std::string DATA = KORVAXEN_TEST_DATA;
const std::string OUT_OF_MEMORY = "\nOut of memory\n";
// A child that has not ended by then is taken to hang.
constexpr unsigned HANG_SECONDS = 60;

// Enough sectors and warps that the store's pools grow chunk after chunk and
// their chunk lists are moved, with a long text now and then and sectors
// shown again.
std::string growing_capture() {
  std::string capture;
  for (int number = 1; number <= 300; ++number) {
    capture += "Sector: " + std::to_string(number) + "\r\nPort: Dock " + std::to_string(number);
    if (number % 20 == 0) capture += std::string(60, '=');
    capture += "\r\nWarps lead to: " + std::to_string(number + 1) + ", " +
               std::to_string(number * 7 % 300 + 1) + "\r\n\r\n";
    if (number % 10 == 0) capture += "Sector: " + std::to_string(number / 2) + "\r\n\r\n";
  }
  return capture;
}

struct Capture {
  std::string name;
  std::string cap;     // the capture file, or empty for a generated one
  std::string report;  // its expected report, or empty to take a clean run's
  std::string (*generate)() = nullptr;
};
// Small, but the first two hold every kind of block the reader knows, a
// sector shown twice and warps to sectors that never get a record.
const Capture CAPTURES[] = {
    {"every_block", DATA + "/every_block.cap", DATA + "/every_block.report"},
    {"sample", std::string(KORVAXEN_EXAMPLES) + "/sample.cap", DATA + "/example_sample.report"},
    {"growing", "", "", growing_capture},
};

void PrintTo(const Capture& capture, std::ostream* out) { *out << capture.name; }

// The capture's file (a generated one is written into `dir`) and its bytes.
std::string capture_file(const Capture& capture, const TempDir& dir) {
  if (capture.generate == nullptr) return capture.cap;
  std::string path = dir.path(capture.name + ".cap");
  write_file(path, capture.generate());
  return path;
}

std::string expected_report(const Capture& capture, const std::string& path) {
  if (!capture.report.empty()) return read_file(capture.report);
  free_all_sectors();
  scan_capture(path);
  sort_sectors();
  std::string report = render_report();
  free_all_sectors();
  return report;
}

struct Outcome {
  bool exited = false;  // false: killed by a signal (a crash, or the hang alarm)
  int status = -1;
  int signal = 0;
  std::string output;
};

// run_korvaxen on `args` (without the program name) in a child process whose
// `nth` allocation fails; 0 makes none fail.
Outcome run_child(const std::vector<std::string>& args, std::size_t nth,
                  const std::string& stdout_path) {
  std::vector<const char*> argv{"korvaxen"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::fflush(nullptr);  // the child must not write out the parent's buffers
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(125);
    close(fd);
    alarm(HANG_SECONDS);
    alloc_hook::fail_nth(nth);
    int status = run_korvaxen(argv);
    std::fflush(stdout);
    _exit(status);
  }
  Outcome outcome;
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return outcome;
  outcome.exited = WIFEXITED(raw);
  outcome.status = outcome.exited ? WEXITSTATUS(raw) : -1;
  outcome.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  outcome.output = read_file(stdout_path);
  return outcome;
}

// Allocations made by `read` into an empty store.
template <class Read>
std::size_t reading_allocations(Read read) {
  free_all_sectors();
  alloc_hook::fail_nth(0);
  read();
  std::size_t count = alloc_hook::count();
  free_all_sectors();
  return count;
}

std::string describe(const Outcome& outcome) {
  if (!outcome.exited) {
    return outcome.signal == SIGALRM ? "hung"
                                     : "killed by signal " + std::to_string(outcome.signal);
  }
  return "status " + std::to_string(outcome.status) + ", output \"" + visible(outcome.output) +
         "\"";
}

class AllocationFailureTest : public ::testing::TestWithParam<Capture> {};

TEST_P(AllocationFailureTest, EveryFailedAllocationEndsInTheReportOrOutOfMemory) {
  TempDir dir;
  const std::string cap = capture_file(GetParam(), dir);
  std::string expected = expected_report(GetParam(), cap);
  std::string report = dir.path("report.txt");
  std::string console = dir.path("console.txt");

  Outcome clean = run_child({cap, report}, 0, console);
  ASSERT_EQ(clean.status, 0) << describe(clean);
  ASSERT_TRUE(same_bytes(expected, read_file(report)));
  // The allocations of a complete run, counted in the same way the children
  // make theirs, in a run of this process.
  std::vector<const char*> argv{"korvaxen", cap.c_str(), report.c_str()};
  alloc_hook::fail_nth(0);
  ASSERT_EQ(run_korvaxen(argv), 0);
  std::size_t total = alloc_hook::count();
  std::size_t reading = reading_allocations([&] { scan_capture(cap); });
  ASSERT_GT(reading, 0u);
  ASSERT_GT(total, reading);

  std::size_t out_of_memory = 0;
  std::string complete_runs;
  for (std::size_t nth = 1; nth <= total + 1; ++nth) {
    std::filesystem::remove(report);
    Outcome to_file = run_child({cap, report}, nth, console);
    bool written = std::filesystem::exists(report);
    if (to_file.exited && to_file.status == 0) {
      // Two appends: g++ 12 warns falsely (-Wrestrict) on " " + to_string.
      complete_runs += ' ';
      complete_runs += std::to_string(nth);
      EXPECT_EQ(to_file.output, "") << "allocation " << nth;
      EXPECT_TRUE(same_bytes(expected, read_file(report))) << "allocation " << nth;
    } else {
      ++out_of_memory;
      EXPECT_TRUE(to_file.exited && to_file.status == 3 && to_file.output == OUT_OF_MEMORY)
          << "allocation " << nth << ": " << describe(to_file);
      // The report is opened only once the whole capture has been read.
      if (nth <= reading) {
        EXPECT_FALSE(written) << "allocation " << nth;
      }
    }

    Outcome to_console = run_child({cap}, nth, console);
    bool complete = to_console.exited && to_console.status == 0 && to_console.output == expected;
    bool failed = to_console.exited && to_console.status == 3 && to_console.output == OUT_OF_MEMORY;
    EXPECT_TRUE(complete || failed)
        << "allocation " << nth << " on the console: " << describe(to_console);
  }
  // Every allocation of the reading is needed: failing any of them fails the run.
  EXPECT_GE(out_of_memory, reading);
  std::printf(
      "%s: %zu allocations, %zu of them while reading; %zu runs out of memory; "
      "complete with allocation%s failing\n",
      GetParam().name.c_str(), total, reading, out_of_memory, complete_runs.c_str());
}

TEST_P(AllocationFailureTest, AStoreLeftByAFailedReadingIsConsistentAndFreesCleanly) {
  TempDir dir;
  const std::string cap = capture_file(GetParam(), dir);
  std::string bytes = read_file(cap);
  std::string expected = expected_report(GetParam(), cap);
  std::size_t reading = reading_allocations([&] { scan_capture_bytes(bytes); });
  for (std::size_t nth = 1; nth <= reading; ++nth) {
    free_all_sectors();
    std::size_t blocks_before = alloc_hook::live_blocks();
    bool failed = false;
    alloc_hook::fail_nth(nth);
    try {
      scan_capture_bytes(bytes);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    alloc_hook::fail_nth(0);
    EXPECT_TRUE(failed) << "allocation " << nth;
    EXPECT_TRUE(verify_store()) << "allocation " << nth;
    // What was stored can still be sorted and reported.
    sort_sectors();
    EXPECT_TRUE(verify_store()) << "allocation " << nth << ", sorted";
    EXPECT_TRUE(std::string_view(render_report()).starts_with("\n\nPlanet List:\n\n"));
    // And the store still takes more: its pools were left as they were, not
    // holding a chunk they believe to be fresh.
    scan_capture_bytes(bytes);
    EXPECT_TRUE(verify_store()) << "allocation " << nth << ", read again";
    free_all_sectors();
    EXPECT_EQ(alloc_hook::live_blocks(), blocks_before) << "allocation " << nth;
  }
  // The store recovers: a reading from scratch gives the whole report.
  free_all_sectors();
  scan_capture_bytes(bytes);
  sort_sectors();
  EXPECT_TRUE(same_bytes(expected, render_report()));
  free_all_sectors();
}

TEST_P(AllocationFailureTest, ACompleteRunReleasesEveryBlock) {
  TempDir dir;
  const std::string cap = capture_file(GetParam(), dir);
  std::string report = dir.path("report.txt");
  std::vector<const char*> argv{"korvaxen", cap.c_str(), report.c_str()};
  alloc_hook::fail_nth(0);
  std::size_t blocks_before = alloc_hook::live_blocks();
  ASSERT_EQ(run_korvaxen(argv), 0);
  EXPECT_EQ(alloc_hook::live_blocks(), blocks_before);
  EXPECT_GT(alloc_hook::count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Captures, AllocationFailureTest, ::testing::ValuesIn(CAPTURES),
                         [](const auto& info) { return info.param.name; });

// The segment scan allocates on its workers as well, in an order that
// changes from run to run, so the Nth allocation is a different one each
// time. Whichever fails, the scan either gives the whole store (a worker
// that fails has its segment read again by the calling thread) or raises
// std::bad_alloc with the store consistent, and nothing leaks.
TEST(SegmentScanAllocationFailureTest, AnyFailedAllocationGivesTheStoreOrOutOfMemory) {
  std::string capture;
  for (int i = 0; i < 12; ++i) capture += growing_capture();
  MemorySource source(capture);
  constexpr std::uint64_t SEGMENT = 8192;
  constexpr std::size_t WORKERS = 3;
  free_all_sectors();
  scan_capture_segments(source, SEGMENT, WORKERS);
  std::string expected = describe_store();
  free_all_sectors();

  alloc_hook::fail_nth(0);
  std::size_t blocks_before = alloc_hook::live_blocks();
  scan_capture_segments(source, SEGMENT, WORKERS);
  std::size_t total = alloc_hook::count();
  free_all_sectors();
  ASSERT_EQ(alloc_hook::live_blocks(), blocks_before);

  std::size_t out_of_memory = 0;
  for (std::size_t nth = 1; nth <= total + 20; ++nth) {
    alloc_hook::fail_nth(nth);
    bool failed = false;
    try {
      scan_capture_segments(source, SEGMENT, WORKERS);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    alloc_hook::fail_nth(0);
    EXPECT_TRUE(verify_store()) << "allocation " << nth;
    if (failed) {
      ++out_of_memory;
    } else {
      EXPECT_TRUE(same_bytes(expected, describe_store())) << "allocation " << nth;
    }
    free_all_sectors();
    EXPECT_EQ(alloc_hook::live_blocks(), blocks_before) << "allocation " << nth;
  }
  EXPECT_GT(out_of_memory, 0u);
  std::printf("segment scan: about %zu allocations; %zu runs out of memory\n", total,
              out_of_memory);
}

}  // namespace
