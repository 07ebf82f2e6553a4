// korvaxen-find run as a real process: what its main adds to the command
// tested in-process (find_command_test.cpp): results on the standard
// output, messages on the standard error, the exit status, an output that
// cannot be written, and standard descriptors closed at the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_text.h"
#include "support/bytes_diff.h"
#include "support/child_program.h"
#include "support/process_cases.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace {

const std::string FIND = std::string(KORVAXEN_TEST_DATA) + "/find.cap";
const std::string PORTS_OF_BSS = "    1  009    port: Ivy Cross, Class 8 (BSS)\n";
const std::string NO_PAIR = "No known trade pair is within reach of sector 10.\n";

TEST(FindProcessTest, ResultsAndMessagesGoToTheirOwnStreamsWithTheStatus) {
  expect_process_runs(
      KORVAXEN_FIND_BINARY,
      {
          {{FIND, "port", "BSS", "1"}, 0, "    3  009    port: Ivy Cross, Class 8 (BSS)\n", ""},
          {{FIND, "pairs", "10"}, 1, "", NO_PAIR},
          {{"--help"}, 0, find_usage(), ""},
          {{FIND, "pairs"},
           2,
           "",
           "korvaxen-find: pairs needs 1 argument after it, a sector number; 0 given.\n\n" +
               find_usage()},
          {{"/no/such.cap", "pairs", "1"},
           3,
           "",
           "\n\nError - Cannot open file \"/no/such.cap\"!\n\n"},
      });
}

// Results that cannot be written: the status tells, and the standard error
// says where the output went. A message alone is written as usual.
TEST(FindProcessTest, AnOutputThatCannotBeWrittenIsStatusThree) {
  ProcessResult result = run_binary(KORVAXEN_FIND_BINARY, {FIND, "port", "xxx", "1"}, "/dev/full");
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(same_bytes("\n\nERROR - Cannot write output file \"con\"!\n\n", result.errors));
  result = run_binary(KORVAXEN_FIND_BINARY, {FIND, "pairs", "10"}, "/dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(same_bytes(NO_PAIR, result.errors));
}

// A capture of `ports` sectors in a row, each with a port: its port list is
// longer than any buffer of the standard output.
std::string many_ports(int ports) {
  std::string capture;
  for (int number = 1; number <= ports; ++number) {
    capture += "Sector: " + std::to_string(number) + "\r\nPort: Dock " + std::to_string(number) +
               ", Class 1 (BBS)\r\nWarps lead to: " + std::to_string(number % ports + 1) +
               "\r\n\r\n";
  }
  return capture;
}

// Results of many kilobytes that the standard output cannot take fail while
// being written, not only at the flush; under a limit of a file's size they
// fail as a write fails (the program ignores SIGXFSZ): status 3 and the
// message, never a signal.
TEST(FindProcessTest, ALongOutputOnAFullDiskOrOverTheFileSizeLimitIsStatusThree) {
  TempDir dir;
  std::string capture = dir.path("ports.cap");
  write_file(capture, many_ports(2000));
  const std::string cannot_write = "\n\nERROR - Cannot write output file \"con\"!\n\n";
  ProcessResult result =
      run_binary(KORVAXEN_FIND_BINARY, {capture, "port", "xxx", "1"}, "/dev/full");
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(same_bytes(cannot_write, result.errors));

  std::string errors = dir.path("errors");
  ChildProgram limited(KORVAXEN_FIND_BINARY, {capture, "port", "xxx", "1"}, [&errors] {
    std::signal(SIGXFSZ, SIG_DFL);
    int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(127);
    rlimit limit{512, 512};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  });
  EXPECT_EQ(describe_wait_status(limited.wait()), "exited with 3");
  EXPECT_TRUE(same_bytes(cannot_write, read_file(errors)));
}

// Descriptors closed when the run starts: a closed standard input or error
// changes nothing, and a closed standard output fails the results' write as
// korvaxen's report to it fails (status 3, the console's message on the
// standard error). The capture is only read.
TEST(FindProcessTest, ClosedStandardDescriptorsAreNotTakenByTheCapture) {
  const std::string cannot_write = "\n\nERROR - Cannot write output file \"con\"!\n\n";
  expect_runs_with_closed_descriptors(KORVAXEN_FIND_BINARY, {FIND, "port", "BSS", "10"}, FIND,
                                      {
                                          {{0}, "exited with 0", PORTS_OF_BSS, ""},
                                          {{1}, "exited with 3", "", cannot_write},
                                          {{2}, "exited with 0", PORTS_OF_BSS, ""},
                                          {{0, 1, 2}, "exited with 3", "", ""},
                                      });
}

}  // namespace
#endif
