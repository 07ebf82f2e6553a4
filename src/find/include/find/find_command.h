// korvaxen-find's command: the command line in, the sectors found or one
// message out.
#pragma once

#include <span>

#include "cli/command_run.h"

// Runs korvaxen-find on its command line (`args[0]` is the program's name)
// without printing: reads the options and operands, the capture, and
// answers the question from the sector named. Status 0 with one line per
// sector or pair found as output; 1 with the line that says that <from> was
// never displayed or that nothing was found; 2 and 3 as the shell has them
// (cli/command_line.h). Never raises.
CommandRun find_command(std::span<const char* const> args);
