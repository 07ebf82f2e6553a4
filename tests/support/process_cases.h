// A built program run as a process from a table of cases: its words, its
// status, what it writes on each stream, compared byte for byte; and the
// same program started with standard descriptors closed (POSIX systems).
#pragma once

#include "support/bytes_diff.h"

#if KORVAXEN_POSIX_TESTS
#include <string>
#include <vector>

// One run of a program and what it must give.
struct ProcessCase {
  std::vector<std::string> args;  // after the program's name
  int status;
  std::string output;  // on the standard output
  std::string errors;  // on the standard error
};

// Runs `program` once for each of `cases` and expects the case's status and
// both streams; a failure names the case's words.
void expect_process_runs(const std::string& program, const std::vector<ProcessCase>& cases);

// One start of a program with some of descriptors 0, 1 and 2 closed.
struct ClosedDescriptorsCase {
  std::vector<int> closed;
  std::string status;  // as describe_wait_status() tells it
  std::string output;
  std::string errors;  // what reached the standard error, when it was open
};

// Runs `program` with `args` once for each of `cases`, its standard error a
// file of the test's, then the case's descriptors closed; expects the
// status and both streams, and `capture` (a file the run only reads) as it
// was.
void expect_runs_with_closed_descriptors(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& capture,
                                         const std::vector<ClosedDescriptorsCase>& cases);

#endif
