// The number of cores this process may run on.
#pragma once

#include <cstddef>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

// The cores of the process's affinity mask where the system tells it (a run
// under taskset gets what it was given), the machine's otherwise; at least 1.
inline std::size_t usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}
