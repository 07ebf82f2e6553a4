// The run sequence: the command line in, one report out.
#pragma once

#include <array>
#include <span>
#include <string_view>

// The usage text, printed line by line with a line feed after each.
extern const std::array<std::string_view, 22> USAGE_LINES;

// Runs the program on its command line (`args[0]` is the program's name) and
// returns the exit status: 0 after the usage text and after a complete run,
// 3 after a failure. With fewer than two arguments it prints the usage text
// and touches nothing else. Otherwise it reads the capture named by args[1]
// into the store (whose list the reading leaves in ascending order of
// number) and writes the report to args[2] (the console when there is none;
// later arguments are ignored). A failure prints its one
// message on the standard output. Never ends the process.
int run_korvaxen(std::span<const char* const> args);
