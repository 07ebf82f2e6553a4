#include <span>

#include "route/route_command.h"

int main(int argc, char** argv) {
  return run_route(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
}
