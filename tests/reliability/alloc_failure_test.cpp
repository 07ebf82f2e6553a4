// Every allocation of a complete run made to fail in turn. A run must end
// either normally with the full report or with "Out of memory" and exit
// status 3; a run that fails while the capture is read leaves no report file;
// and the store that a failed reading leaves behind is consistent and frees
// cleanly. Each failing run is a child process, so that a crash or a hang is
// reported for its allocation instead of ending the test.
//
// The reading's threads allocate the store's storage at once, in an order
// that changes from run to run, so the Nth allocation is not the same one
// each time; and the reading does without some of what it asks for (fewer
// threads, and a parallel reading that runs short is read again plainly). So for each N either
// outcome is accepted, and each is checked whole; storage that runs out for good, from the Nth
// allocation on, is what must fail a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/run.h"
#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "parallel/parallel_reader.h"
#include "reliability/alloc_hook.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

const std::string DATA = KORVAXEN_TEST_DATA;
const std::string OUT_OF_MEMORY = "\nOut of memory\n";
// A child that has not ended by then is taken to hang.
constexpr unsigned HANG_SECONDS = 60;

// Enough sectors and warps that the store's pools grow slab after slab and
// their slab lists are moved, with a long text now and then and sectors
// shown again.
// Its sectors are numbered from `first` on.
std::string growing_capture(int first) {
  std::string capture;
  for (int number = 1; number <= 300; ++number) {
    auto sector = [first](int n) { return std::to_string(first - 1 + n); };
    capture += "Sector: " + sector(number) + "\r\nPort: Dock " + sector(number);
    if (number % 20 == 0) capture += std::string(60, '=');
    capture += "\r\nWarps lead to: " + sector(number + 1) + ", " + sector(number * 7 % 300 + 1) +
               "\r\n\r\n";
    if (number % 10 == 0) capture += "Sector: " + sector(number / 2) + "\r\n\r\n";
  }
  return capture;
}
std::string growing_capture() { return growing_capture(1); }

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
  SectorStore store;
  scan_capture(store, path);
  return render_report(store);
}

struct Outcome {
  bool exited = false;  // false: killed by a signal (a crash, or the hang alarm)
  int status = -1;
  int signal = 0;
  std::string output;
};

// run_korvaxen on `args` (without the program name) in a child process whose
// `nth` allocation fails (and, `for_good`, every one after it), the C
// library's own among them with `c_library`; 0 makes none fail.
Outcome run_child(const std::vector<std::string>& args, std::size_t nth,
                  const std::string& stdout_path, bool for_good = false, bool c_library = false) {
  std::vector<const char*> argv{"korvaxen"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::fflush(nullptr);  // the child must not write out the parent's buffers
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(125);
    close(fd);
    alarm(HANG_SECONDS);
    alloc_hook::include_c_library(c_library);
    if (for_good) {
      alloc_hook::fail_from(nth);
    } else {
      alloc_hook::fail_nth(nth);
    }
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

// Allocations made by `read` into an empty store (not counting the store's
// own making).
template <class Read>
std::size_t reading_allocations(Read read) {
  SectorStore store;
  alloc_hook::fail_nth(0);
  read(store);
  return alloc_hook::count();
}

// Runs `read` into a new store with the `nth` allocation refused (and,
// `for_good`, every one after it), for every nth to a little beyond `total`,
// since the threads change which allocation is the nth: each run leaves a
// consistent store, `expected` (describe_store) or std::bad_alloc, and
// nothing allocated. Returns how many raised std::bad_alloc.
template <class Read>
std::size_t refused_runs(Read read, std::size_t total, bool for_good, const std::string& expected) {
  std::size_t blocks_before = alloc_hook::live_blocks();
  std::size_t out_of_memory = 0;
  for (std::size_t nth = 1; nth <= total + 20; ++nth) {
    {
      SectorStore store;
      if (for_good) {
        alloc_hook::fail_from(nth);
      } else {
        alloc_hook::fail_nth(nth);
      }
      bool failed = false;
      try {
        read(store);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      alloc_hook::fail_nth(0);
      EXPECT_TRUE(verify_store(store)) << "allocation " << nth;
      if (failed) {
        ++out_of_memory;
      } else {
        EXPECT_TRUE(same_bytes(expected, describe_store(store))) << "allocation " << nth;
      }
    }
    EXPECT_EQ(alloc_hook::live_blocks(), blocks_before) << "allocation " << nth;
  }
  return out_of_memory;
}

// The allocations of the reading's own room (the loader, the reader's room,
// and for a large capture the chunks, the hand-offs, the threads) for a
// capture of `size` bytes: those of reading a capture of that size with
// nothing in it but line feeds, from a file written into `dir` or from
// memory. The room depends on the capture's size only, and is all made
// before the first byte is applied. The threads are the only things the
// reading can do without; everything a capture's content asks for it needs.
std::size_t room_allocations(std::size_t size, bool from_file, const TempDir& dir) {
  std::string nothing(size, '\n');
  std::string path = dir.path("nothing.cap");
  if (from_file) write_file(path, nothing);
  return reading_allocations([&](SectorStore& store) {
    if (from_file) {
      scan_capture(store, path);
    } else {
      scan_capture_bytes(store, nothing);
    }
  });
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
  auto read = [&](SectorStore& store) { scan_capture(store, cap); };
  std::size_t reading = reading_allocations(read);
  ASSERT_GT(reading, 0u);
  ASSERT_GT(total, reading);
  // The threads change the order of the allocations, not their number: the
  // first `reading` allocations of a run all belong to its reading, whatever
  // the timing, until one fails.
  ASSERT_EQ(reading_allocations(read), reading);

  std::size_t out_of_memory = 0;
  std::size_t out_of_memory_for_good = 0;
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

    Outcome to_console = run_child({cap}, nth, console, /*for_good=*/true);
    bool complete = to_console.exited && to_console.status == 0 && to_console.output == expected;
    bool failed = to_console.exited && to_console.status == 3 && to_console.output == OUT_OF_MEMORY;
    EXPECT_TRUE(complete || failed)
        << "allocation " << nth << " on the console: " << describe(to_console);
    if (failed && nth <= reading) ++out_of_memory_for_good;
  }
  // Storage running out for good wherever the capture's content needs it
  // fails the run.
  std::size_t room = room_allocations(read_file(cap).size(), /*from_file=*/true, dir);
  ASSERT_GT(reading, room);
  EXPECT_GE(out_of_memory_for_good, reading - room);
  std::printf(
      "%s: %zu allocations, %zu of them while reading (%zu its own room); one failing: %zu runs "
      "out of memory, complete with allocation%s failing; failing for good while reading: %zu "
      "runs out of memory\n",
      GetParam().name.c_str(), total, reading, room, out_of_memory, complete_runs.c_str(),
      out_of_memory_for_good);
}

TEST_P(AllocationFailureTest, AStoreLeftByAFailedReadingIsConsistentAndFreesCleanly) {
  TempDir dir;
  const std::string cap = capture_file(GetParam(), dir);
  std::string bytes = read_file(cap);
  std::string expected = expected_report(GetParam(), cap);
  std::string expected_store = describe_store(store_from(bytes));
  std::size_t reading =
      reading_allocations([&](SectorStore& store) { scan_capture_bytes(store, bytes); });
  std::size_t room = room_allocations(bytes.size(), /*from_file=*/false, dir);
  ASSERT_GT(reading, room);
  for (bool for_good : {false, true}) {
    std::size_t failures = 0;
    for (std::size_t nth = 1; nth <= reading; ++nth) {
      const std::string at = "allocation " + std::to_string(nth) + (for_good ? " on" : "");
      std::size_t blocks_before = alloc_hook::live_blocks();
      {
        SectorStore store;
        bool failed = false;
        if (for_good) {
          alloc_hook::fail_from(nth);
        } else {
          alloc_hook::fail_nth(nth);
        }
        try {
          scan_capture_bytes(store, bytes);
        } catch (const std::bad_alloc&) {
          failed = true;
          ++failures;
        }
        alloc_hook::fail_nth(0);
        EXPECT_TRUE(verify_store(store)) << at;
        if (!failed) {
          // The reading did without what it was refused.
          EXPECT_TRUE(same_bytes(expected_store, describe_store(store))) << at;
        } else {
          // What was stored can still be reported.
          EXPECT_TRUE(std::string_view(render_report(store)).starts_with("\n\nPlanet List:\n\n"))
              << at;
          // And the store still takes more: its storage was left as it was,
          // not holding room it believes to be fresh.
          scan_capture_bytes(store, bytes);
          EXPECT_TRUE(verify_store(store)) << at << ", read again";
        }
      }
      EXPECT_EQ(alloc_hook::live_blocks(), blocks_before) << at;
    }
    // Only what the reading's own room asks for can it do without for good.
    if (for_good) {
      EXPECT_GE(failures, reading - room);
    }
  }
  // Nothing outlives a failure: a reading from scratch gives the whole report.
  SectorStore store;
  scan_capture_bytes(store, bytes);
  EXPECT_TRUE(same_bytes(expected, render_report(store)));
}

// The capture named as its own report, by its name, through a symbolic
// link and with another hard link (written in place), with its Nth
// allocation (the C library's own counted too: a stream's FILE) failing and with storage running
// out for good from it on, for every N: afterwards the file is either the complete report (status
// 0) or the capture, untouched (status 3), and nothing else is left in its folder.
TEST_P(AllocationFailureTest, ACaptureThatIsItsOwnReportIsNeverLost) {
  TempDir dir;
  const std::string cap = capture_file(GetParam(), dir);
  const std::string bytes = read_file(cap);
  std::string expected = expected_report(GetParam(), cap);
  std::string victim = dir.path("victim.cap");
  std::string console = dir.path("console.txt");
  struct Kind {
    const char* name;
    std::string extra;  // a second name of the capture, or none
    bool symbolic;      // the report named by a symbolic link
  };
  const Kind kinds[] = {
      {"by its name", "", false},
      {"through a symbolic link", dir.path("link.cap"), true},
      {"with another hard link", dir.path("other.cap"), false},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    auto prepare = [&] {
      std::filesystem::remove(kind.extra.empty() ? victim + ".none" : kind.extra);
      write_file(victim, bytes);
      if (kind.symbolic) std::filesystem::create_symlink("victim.cap", kind.extra);
      if (!kind.symbolic && !kind.extra.empty())
        std::filesystem::create_hard_link(victim, kind.extra);
    };
    std::string report_name = kind.symbolic ? kind.extra : victim;
    prepare();
    std::vector<const char*> argv{"korvaxen", victim.c_str(), report_name.c_str()};
    std::fflush(nullptr);
    alloc_hook::include_c_library(true);
    alloc_hook::fail_nth(0);
    int status = run_korvaxen(argv);
    std::size_t total = alloc_hook::count();
    alloc_hook::include_c_library(false);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(same_bytes(expected, read_file(victim)));

    std::vector<std::string> allowed = {"console.txt", "victim.cap"};
    if (!kind.extra.empty()) allowed.push_back(std::filesystem::path(kind.extra).filename());
    if (GetParam().generate != nullptr) allowed.push_back(GetParam().name + ".cap");
    std::sort(allowed.begin(), allowed.end());
    for (bool for_good : {false, true}) {
      std::size_t kept = 0;
      for (std::size_t nth = 1; nth <= total + 1; ++nth) {
        std::string at = "allocation " + std::to_string(nth) + (for_good ? " on" : "");
        prepare();
        Outcome outcome = run_child({victim, report_name}, nth, console, for_good, true);
        std::string after = read_file(victim);
        if (outcome.exited && outcome.status == 0) {
          EXPECT_TRUE(same_bytes(expected, after)) << at;
        } else {
          ++kept;
          EXPECT_TRUE(outcome.exited && outcome.status == 3) << at << ": " << describe(outcome);
          EXPECT_TRUE(same_bytes(bytes, after)) << at << ": the capture changed";
        }
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
          names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, allowed) << at << ": a file was left behind";
      }
      EXPECT_GT(kept, 0u);
    }
    if (!kind.extra.empty()) std::filesystem::remove(kind.extra);
  }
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

// The parallel reading with several workers and appliers, on a capture of
// many chunks. One allocation refused, whichever it is, costs the reading
// nothing: it does with fewer threads, or reads the capture again plainly. Storage that runs out
// for good makes it raise std::bad_alloc with the store consistent. Nothing leaks either way. N
// runs a little beyond a clean read's count, since the order, and so which allocation is the Nth,
// changes from run to run.
TEST(ParallelAllocationFailureTest, AnyFailedAllocationGivesTheStoreOrOutOfMemory) {
  std::string capture;
  for (int i = 0; i < 12; ++i) capture += growing_capture();
  MemorySource source(capture);
  const ParallelSettings settings{.chunk_size = 8192, .workers = 3, .appliers = 2};
  auto read = [&](SectorStore& store) { read_capture_in_parallel(source, store, settings); };
  std::string expected;
  {
    SectorStore store;
    read(store);
    expected = describe_store(store);
  }

  std::size_t blocks_before = alloc_hook::live_blocks();
  std::size_t total = reading_allocations(read);
  ASSERT_EQ(alloc_hook::live_blocks(), blocks_before);

  for (bool for_good : {false, true}) {
    std::size_t out_of_memory = refused_runs(read, total, for_good, expected);
    if (for_good) {
      EXPECT_GE(out_of_memory, total / 2);
    } else {
      EXPECT_EQ(out_of_memory, 0u);
    }
    std::printf("parallel reading: about %zu allocations; %zu runs out of memory with %s\n", total,
                out_of_memory, for_good ? "storage running out for good" : "one refused");
  }
}

// Two captures, the second large enough to be read in parallel, with
// sectors of its own, which the store must make room for. One allocation
// refused, wherever it falls, leaves the store of both or Out of memory,
// never the store of less: a parallel reading that runs short on top of the
// first capture reads both again plainly. Out of memory only where the
// refusal falls in the first's plain reading or between the readings (a
// capture's name, the note of which can be read again), and, when the first
// capture came from the standard input, which cannot be read again,
// wherever it falls in the second's parallel reading too.
TEST(SeveralCapturesAllocationFailureTest, OneRefusedReadsThemAgainOrIsOutOfMemory) {
  TempDir dir;
  std::string first;
  std::string second;
  first = growing_capture(1);
  while (second.size() < (std::size_t{270} << 10)) second += growing_capture(301);
  write_file(dir.path("first.cap"), first);
  write_file(dir.path("second.cap"), second);
  const std::vector<std::string> files = {dir.path("first.cap"), dir.path("second.cap")};
  const std::vector<std::string> from_input = {"-", dir.path("second.cap")};
  const std::string expected = describe_store(store_from(first + second));

  // The standard input reads the first capture, for the second list.
  int saved_input = dup(STDIN_FILENO);
  auto rewind_input = [&] {
    int file = open(files[0].c_str(), O_RDONLY);
    ASSERT_GE(file, 0);
    dup2(file, STDIN_FILENO);
    close(file);
  };
  std::size_t first_reading = reading_allocations(
      [&](SectorStore& store) { scan_captures(store, std::span(files).first(1)); });
  for (const auto* paths : {&files, &from_input}) {
    auto read = [&](SectorStore& store) {
      rewind_input();
      scan_captures(store, *paths);
    };
    std::size_t total = reading_allocations(read);
    std::size_t out_of_memory = refused_runs(read, total, false, expected);
    // The first capture is read plainly, where a refusal is Out of memory.
    std::size_t before_second = first_reading + 2 * files.size();
    if (paths == &files) {
      EXPECT_LE(out_of_memory, before_second);
    } else {
      EXPECT_GT(out_of_memory, before_second);
    }
    std::printf("captures %s: about %zu allocations; %zu runs out of memory with one refused\n",
                (*paths)[0].c_str(), total, out_of_memory);
  }
  dup2(saved_input, STDIN_FILENO);
  close(saved_input);
}

}  // namespace
