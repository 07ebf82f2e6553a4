/*
 * Runs the find command and makes its status the exit status.
 */
#include <span>

#include "cli/command_run.h"
#include "find/find_command.h"

int main(int argc, char** argv) {
  return print_run(
      find_command(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
}
