#include "cli/companion_main.h"

#include <cstddef>

#include "platform/platform.h"

int companion_main(int argc, char** argv, CompanionCommand command) {
  // Before anything opens a file: a closed standard descriptor must not be
  // taken by the capture.
  platform::begin_process();
  return print_run(command(std::span<const char* const>(argv, static_cast<std::size_t>(argc))));
}
