// korvaxen-route run as a real process: what its main adds to the command
// tested in-process (route_command_test.cpp): results on the standard
// output, messages on the standard error, the exit status, an output that
// cannot be written, and standard descriptors closed at the start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "route_text.h"
#include "support/bytes_diff.h"
#include "support/process_cases.h"

#if KORVAXEN_POSIX_TESTS
namespace {

const std::string ROUTES = std::string(KORVAXEN_TEST_DATA) + "/routes.cap";
const std::string ROUTE_10_TO_60 =
    "010    port: Alder Post, Class 2 (BSB)\n040\n060    unexplored\n2 warps from 10 to 60\n";
const std::string NO_ROUTE_10_TO_5 =
    "No known route from 10 to 5: no chain of known warps leads from 10 to 5.\n";

TEST(RouteProcessTest, ResultsAndMessagesGoToTheirOwnStreamsWithTheStatus) {
  expect_process_runs(
      KORVAXEN_ROUTE_BINARY,
      {
          {{ROUTES, "10", "60"}, 0, ROUTE_10_TO_60, ""},
          {{ROUTES, "10", "5"}, 1, "", NO_ROUTE_10_TO_5},
          {{"--help"}, 0, route_usage(), ""},
          {{ROUTES, "10"},
           2,
           "",
           "korvaxen-route: at least 3 arguments are needed, a capture and two sector numbers; 2 "
           "given.\n\n" +
               route_usage()},
          {{"/no/such.cap", "1", "2"}, 3, "", "\n\nError - Cannot open file \"/no/such.cap\"!\n\n"},
      });
}

// A route that cannot be written: the status tells, and the standard error
// says where the output went. A message alone is written as usual.
TEST(RouteProcessTest, AnOutputThatCannotBeWrittenIsStatusThree) {
  ProcessResult result = run_binary(KORVAXEN_ROUTE_BINARY, {ROUTES, "10", "60"}, "/dev/full");
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(same_bytes("\n\nERROR - Cannot write output file \"con\"!\n\n", result.errors));
  result = run_binary(KORVAXEN_ROUTE_BINARY, {ROUTES, "10", "5"}, "/dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(same_bytes(NO_ROUTE_10_TO_5, result.errors));
}

// Descriptors closed when the run starts: a closed standard input or error
// changes nothing, and a closed standard output fails the results' write as
// korvaxen's report to it fails (status 3, the console's message on the
// standard error). The capture is only read.
TEST(RouteProcessTest, ClosedStandardDescriptorsAreNotTakenByTheCapture) {
  const std::string cannot_write = "\n\nERROR - Cannot write output file \"con\"!\n\n";
  expect_runs_with_closed_descriptors(KORVAXEN_ROUTE_BINARY, {ROUTES, "10", "60"}, ROUTES,
                                      {
                                          {{0}, "exited with 0", ROUTE_10_TO_60, ""},
                                          {{1}, "exited with 3", "", cannot_write},
                                          {{2}, "exited with 0", ROUTE_10_TO_60, ""},
                                          {{0, 1, 2}, "exited with 3", "", ""},
                                      });
}

}  // namespace
#endif
