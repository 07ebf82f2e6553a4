// korvaxen-route's command: the command line in, a route or one message out.
#pragma once

#include <span>

#include "cli/command_run.h"

// Runs korvaxen-route on its command line (`args[0]` is the program's name)
// without printing: reads the options and operands, the capture, and finds
// the route. Status 0 with the route's lines as output; 1 with the line that
// says why there is no route; 2 and 3 as the shell has them
// (cli/command_line.h). Never raises.
CommandRun route_command(std::span<const char* const> args);
