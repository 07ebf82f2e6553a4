// The program under limits of its address space, as `ulimit -v` sets them:
// once a limit lets a run complete, every higher limit does too, with the
// same report, whether the capture is a file or comes through a pipe. (The
// parallel reading's room must never be what makes a run run out.)
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "support/bytes_diff.h"
#include "support/sanitizers.h"
#include "support/store_helpers.h"

// Limits of the address space are the cases of POSIX systems.
#if KORVAXEN_POSIX_TESTS
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A capture of some thousand sectors shown twice, with reports, so that the
// store's own storage is a good part of what a run needs.
std::string capture_of_some_sectors() {
  std::string capture;
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= 1000; ++i) {
      std::string n = std::to_string(i * 37 % 2000 + 1);
      capture += "Sector: " + n + "\r\nPort: Dock " + n + ", Class 2 (BSB)\r\nPlanet: World " + n +
                 " (M) <Citadel level " + std::to_string(i % 7) + ">\r\nOther Ships:\r\n" +
                 "  Pilot " + n + ", w/ 1,200 ftrs, in Grey Heron (Merchant Cruiser)\r\n" +
                 "Warps lead to: " + std::to_string(i % 3000 + 1) + ", " +
                 std::to_string(i * 7 % 3000 + 1) + "\r\n\r\n";
      if (i % 50 == 0) {
        capture += "*** Scout Report ***\r\nSector: " + n +
                   " - defended by 40 (Pact)\r\n*** End of Report ***\r\n";
      }
    }
  }
  return capture;
}

struct Outcome {
  int status = -1;  // -1: did not exit
  std::string report;
};

// The program on `capture` (a file, or through a pipe when `piped`) with its
// address space limited to `kib` KiB; the report goes to `report`.
Outcome run_limited(const std::string& capture, bool piped, std::size_t kib,
                    const std::string& report) {
  std::remove(report.c_str());
  std::fflush(nullptr);
  int channel[2] = {-1, -1};
  if (piped && pipe(channel) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    if (piped) {
      dup2(channel[0], STDIN_FILENO);
      close(channel[0]);
      close(channel[1]);
    }
    rlimit limit{kib * 1024, kib * 1024};
    setrlimit(RLIMIT_AS, &limit);
    std::freopen("/dev/null", "w", stdout);
    execl(KORVAXEN_BINARY, KORVAXEN_BINARY, piped ? "/dev/stdin" : capture.c_str(), report.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (piped) {
    close(channel[0]);
    // The program may end before it has read everything: that is no fault of
    // the writer's.
    std::signal(SIGPIPE, SIG_IGN);
    std::string bytes = read_file(capture);
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t written = write(channel[1], bytes.data() + at, bytes.size() - at);
      if (written <= 0) break;
      at += static_cast<std::size_t>(written);
    }
    close(channel[1]);
  }
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return {};
  Outcome run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (run.status == 0) run.report = read_file(report);
  return run;
}

TEST(MemoryLimitTest, OnceALimitCompletesEveryHigherOneDoes) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  TempDir dir;
  std::string capture = dir.path("capture.cap");
  write_file(capture, capture_of_some_sectors());
  Outcome unlimited = run_limited(capture, false, 64 * 1024 * 1024, dir.path("report"));
  ASSERT_EQ(unlimited.status, 0);
  std::size_t first_of_file = 0;
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "through a pipe" : "from a file");
    // The first limit that completes, in coarse steps; then every limit in
    // fine steps from a little below it to well above it.
    constexpr std::size_t COARSE = 512;
    constexpr std::size_t FINE = 64;
    std::size_t coarse = 0;
    for (std::size_t kib = 2048; kib <= 262144 && coarse == 0; kib += COARSE) {
      if (run_limited(capture, piped, kib, dir.path("report")).status == 0) coarse = kib;
    }
    ASSERT_NE(coarse, 0u) << "no limit completed";
    std::size_t first_complete = 0;
    for (std::size_t kib = coarse - COARSE; kib <= coarse + 4096; kib += FINE) {
      Outcome run = run_limited(capture, piped, kib, dir.path("report"));
      if (run.status == 0) {
        EXPECT_TRUE(same_bytes(unlimited.report, run.report)) << kib << " KiB";
        if (first_complete == 0) first_complete = kib;
      } else {
        // Below the program's own needs it may not even start (127, a
        // signal); from the first complete run on it must never fail.
        EXPECT_EQ(first_complete, 0u) << kib << " KiB failed with status " << run.status
                                      << " after " << first_complete << " KiB completed";
      }
    }
    std::printf("%s: complete from %zu KiB on\n", piped ? "pipe" : "file", first_complete);
    // A file is read as plainly as a pipe under a limit: wherever the pipe
    // completes, so does the file.
    if (!piped) first_of_file = first_complete;
    if (piped) {
      EXPECT_LE(first_of_file, first_complete) << "a pipe completes where its file fails";
    }
  }
}

}  // namespace
#endif
