/*
 * Passes the raw command line to map_command and exits with print_run's result.
 */
#include <span>

#include "cli/command_run.h"
#include "map/map_command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::begin_process();
  return print_run(map_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
}
