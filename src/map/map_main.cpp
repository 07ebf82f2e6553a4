#include <span>

#include "map/map_command.h"

int main(int argc, char** argv) {
  return run_map(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
}
