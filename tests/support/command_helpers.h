// Helpers for the companions' in-process tests: a command run on the words
// of its command line, and a run checked against what it should print.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_run.h"
#include "support/bytes_diff.h"

// `command` (route_command, find_command, ...) run on `words`, the command
// line after the program's name `program`.
inline CommandRun run_command(CommandRun (*command)(std::span<const char* const>),
                              std::string_view program, const std::vector<std::string>& words) {
  std::string name(program);
  std::vector<const char*> args = {name.c_str()};
  for (const std::string& word : words) args.push_back(word.c_str());
  return command(args);
}

// Checks `run` for its status, results and messages, byte for byte; `what`
// names the case in a failure.
inline void expect_run(const CommandRun& run, int status, std::string_view output,
                       std::string_view messages, const std::string& what) {
  EXPECT_EQ(run.status, status) << what;
  EXPECT_TRUE(same_bytes(output, run.output)) << what;
  EXPECT_TRUE(same_bytes(messages, run.messages)) << what;
}
