#include <span>

#include "map/map_command.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::begin_process();
  return run_map(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
}
