/*
 * Passes the command line to route_command and returns print_run's result as exit status.
 */
#include <span>

#include "cli/command_run.h"
#include "platform/platform.h"
#include "route/route_command.h"

int main(int argc, char** argv) {
  platform::begin_process();
  return print_run(
      route_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
}
