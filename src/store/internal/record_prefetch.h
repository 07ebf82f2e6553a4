// Hints for the store's own loops that walk records scattered in memory:
// each asks the processor to start loading lines that a coming step will
// touch, and changes nothing. At 65535 sectors the store is far larger than
// the caches, so these loads, not instructions, decide the time of a display
// or of a walk over the list.
#pragma once

#include "store/sector_store.h"

// The cache line at `address`, to be written or read.
inline void prefetch_line(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}

// The record's links and mark and its texts up to the third ship line: what
// renewing and filling it, or writing its report lines, touches.
inline void prefetch_record(const SectorNode* node) {
  if (node == nullptr) return;
  prefetch_line(node);
  for (const Text* text : {&node->port, &node->planet, &node->fighters, &node->ships[0],
                           &node->ships[1], &node->ships[2]}) {
    prefetch_line(text);
  }
}
