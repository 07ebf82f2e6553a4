// Spinning briefly before sleeping on a condition variable.
//
// The threads of a scan hand each other blocks thousands of times a second.
// A thread that sleeps for the next block must be woken by a system call of
// the thread that hands it over, and on a virtual machine that call and the
// wake-up behind it cost tens of microseconds, on the thread that is the
// bottleneck. A waiter that spins for a moment first usually sees the block
// come and nobody makes a call. On a machine with few cores a spinning thread
// would take the time of the one it waits for, so there it does not spin.
#pragma once

#include <cstdint>

#include "capture/cores.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace spin_wait {

// Whether spinning pays here: enough cores for every thread of a scan and
// one to spare.
inline bool worth_spinning() {
  static const bool worth = usable_cores() >= 4;
  return worth;
}

inline void pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Calls `ready` until it returns true or about a hundred microseconds have
// passed; returns its last answer. Does not spin at all where spinning does
// not pay. `ready` must read only atomics.
template <class Ready>
bool spin_until(Ready ready) {
  if (!worth_spinning()) return ready();
  constexpr std::uint32_t TRIES = 4096;
  for (std::uint32_t tries = 0; tries < TRIES; ++tries) {
    if (ready()) return true;
    pause();
  }
  return ready();
}

}  // namespace spin_wait
