#include <span>

#include "cli/command_run.h"
#include "route/route_command.h"

int main(int argc, char** argv) {
  return print_run(
      route_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
}
