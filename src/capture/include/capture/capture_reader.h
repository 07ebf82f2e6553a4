// The capture reader: reads the sector displays and the scout and
// battle-group reports of a capture into a sector store.
//
// A large capture of a known size is read with several threads
// (parallel/parallel_reader.h), which fill the store exactly as the plain
// reader on the calling thread would (plain_reader.h); every other capture
// is read plainly. This is where that choice is made, and only here.
#pragma once

#include <string>
#include <string_view>

#include "capture/byte_source.h"
#include "capture/capture_error.h"
#include "store/sector_store.h"

// Opens the capture at `path` and reads it into `store`, adding to what the
// store holds, in parallel when that pays: a regular file of 256 KiB or
// more, in a process whose memory is not limited (the parallel reading never
// makes storage run short by itself). Raises CaptureError with the "Cannot
// open file" message when the file cannot be opened or is a directory, with
// the "Cannot read file" message when reading fails (the store then holds
// every block read before the failure, but for a display being read, which
// is left out whole), and std::bad_alloc when storage runs out. The store is
// consistent after each.
void scan_capture(SectorStore& store, const std::string& path);

// The same for a capture held in memory, which cannot fail to be read.
void scan_capture_bytes(SectorStore& store, std::string_view bytes);
