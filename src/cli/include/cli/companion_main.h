// The one way a companion's main() begins and ends.
#pragma once

#include <span>

#include "cli/command_run.h"

// A companion's command: its arguments (`args[0]` the program's name) in,
// what to print out. Never raises.
using CompanionCommand = CommandRun (*)(std::span<const char* const> args);

// The whole of a companion's main(): readies the process's descriptors and
// signals first (platform::begin_process), runs `command` on the arguments
// and prints what it returns (print_run). Storage that runs out before the
// command catches its own failures (while its options are declared) ends
// with "Out of memory" and status 3, as any other lack of memory does.
// Returns the exit status for main() to return.
int companion_main(int argc, char** argv, CompanionCommand command);
