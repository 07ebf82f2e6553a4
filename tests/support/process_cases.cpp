/*
 * Runs a program once for each row of a table and compares its status and streams with the row.
 * Plain cases go through run_binary; cases with closed descriptors need a step inside the child,
 * so they use ChildProgram and its prepare function. Failures do not stop the loop.
 */
#include "support/process_cases.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/child_program.h"

void expect_process_runs(const std::string& program, const std::vector<ProcessCase>& cases) {
  for (const ProcessCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ProcessResult result = run_binary(program, c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(same_bytes(c.output, result.output));
    EXPECT_TRUE(same_bytes(c.errors, result.errors));
  }
}

void expect_runs_with_closed_descriptors(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& capture,
                                         const std::vector<ClosedDescriptorsCase>& cases) {
  const std::string before = read_file(capture);
  for (const ClosedDescriptorsCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.closed));
    TempDir dir;
    const std::string errors = dir.path("errors");
    // Capturing by reference works because the function runs in the forked child, during this
    // constructor call.
    ChildProgram run(program, args, [&c, &errors] {
      // The standard error goes to the test's file first, so that what the
      // program says is kept when descriptor 2 stays open.
      int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(127);
      close(file);
      // Closing comes last, so a case that lists descriptor 2 undoes the redirection above and
      // leaves the errors file empty.
      for (int descriptor : c.closed) close(descriptor);
    });
    // wait() must come first: the files are complete only once the child has ended.
    EXPECT_EQ(describe_wait_status(run.wait()), c.status);
    EXPECT_TRUE(same_bytes(c.output, run.output()));
    EXPECT_TRUE(same_bytes(c.errors, read_file(errors)));
    EXPECT_TRUE(same_bytes(before, read_file(capture)));
  }
}

#endif
