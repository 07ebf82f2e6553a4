#include <span>

#include "platform/platform.h"
#include "route/route_command.h"

int main(int argc, char** argv) {
  platform::begin_process();
  return run_route(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
}
