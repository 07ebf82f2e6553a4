/*
 * Prepares the process, then returns run_korvaxen's status as the exit status.
 */
#include <span>

#include "app/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::begin_process();
  return run_korvaxen(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
}
