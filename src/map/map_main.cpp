#include <span>

#include "cli/command_run.h"
#include "map/map_command.h"

int main(int argc, char** argv) {
  return print_run(map_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
}
