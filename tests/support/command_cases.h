// A companion's command run in-process from a table of cases: its words in,
// its status, results and messages compared byte for byte. No process is
// started, so these run wherever the tests do (under wine too).
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_run.h"
#include "support/bytes_diff.h"

// One run of a command and what it must give.
struct CommandCase {
  std::vector<std::string> args;  // after the program's name; "@" stands for the capture
  int status;
  std::string output;    // the results, for the standard output
  std::string messages;  // for the standard error
};

using CommandUnderTest = CommandRun (*)(std::span<const char* const> args);

// Runs `command` for each of `cases`, its words after `program`, "@" given
// as `capture`, and expects the case's status, output and messages; a
// failure names the case's words.
inline void expect_command_runs(CommandUnderTest command, std::string_view program,
                                const std::string& capture, const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) {
    std::vector<std::string> words = {std::string(program)};
    for (const std::string& arg : c.args) words.push_back(arg == "@" ? capture : arg);
    std::vector<const char*> args;
    for (const std::string& word : words) args.push_back(word.c_str());
    CommandRun run = command(args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(same_bytes(c.output, run.output));
    EXPECT_TRUE(same_bytes(c.messages, run.messages));
  }
}
