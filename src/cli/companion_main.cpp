#include "cli/companion_main.h"

#include <cstddef>
#include <new>

#include "platform/messages.h"
#include "platform/platform.h"

int companion_main(int argc, char** argv, CompanionCommand command) {
  // Before anything opens a file: a closed standard descriptor must not be
  // taken by the capture.
  platform::begin_process();
  CommandRun run;
  try {
    run = command(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  } catch (const std::bad_alloc&) {
    // Storage that ran out while the command was declaring its options,
    // before its own failures are caught: the same message as any other.
    run = {STATUS_FAILED, "", std::string(OUT_OF_MEMORY_MESSAGE)};
  }
  try {
    return print_run(run);
  } catch (const std::bad_alloc&) {
    return STATUS_FAILED;  // no room even for the message: the status tells
  }
}
