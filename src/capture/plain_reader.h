// The plain reader: a capture read on the calling thread alone.
//
// It takes the capture's bytes from a ByteSource, cuts them into lines
// (line_reader.h), finds the blocks and parses them into a batch of store
// operations (block_scan.h), and applies the batch to the store through a
// SectorLoader. The parallel reading (parallel/parallel_reader.h) stands on
// it; scan_capture (capture/capture_reader.h) chooses between the two.
#pragma once

#include "capture/byte_source.h"
#include "capture/capture_error.h"
#include "store/sector_loader.h"
#include "store/sector_store.h"

// Reads the capture that `source` gives, from its first line to its end,
// into `store`, adding to what the store holds, on the calling thread.
// Raises CaptureError with the "Cannot read file" message (naming
// source.name()) when reading fails: the store then holds every block read
// before the failure, but for a display being read, which is left out whole
// (the lines read of a report are kept). Raises std::bad_alloc when storage
// runs out. The store is consistent after either.
void read_capture(ByteSource& source, SectorStore& store);

// The same into the store that `loader` loads, which finishes it in its own
// time: a reading of several captures with one loader.
void read_capture(ByteSource& source, SectorLoader& loader);
