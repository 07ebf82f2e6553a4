// The capture reader: reads the sector displays and the scout and
// battle-group reports of a capture into a sector store.
//
// A large capture of a known size is read with several threads
// (parallel/parallel_reader.h), which fill the store exactly as the plain
// reader on the calling thread would (plain_reader.h); every other capture
// is read plainly. This is where that choice is made, and only here.
#pragma once

#include <span>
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

// Reads the captures at `paths` into `store`, in the order given, each from
// its first line to its end as scan_capture() reads one: a capture's end
// ends a display or a report cut short, as the end of any capture does, and
// the next capture begins between blocks. So a later display of a sector
// replaces an earlier one and a report adds to it, as within one capture.
// The name "-" is the standard input, read as a pipe is
// (platform::InputFile::standard_input). Captures read in parallel one after
// the other share one parallel reading (ParallelReading). Raises
// CaptureError for the first capture that cannot be opened or read, as
// scan_capture() does; the store then holds what the captures before it
// gave, and what that one gave before it failed. When a parallel reading
// runs out of storage on top of what earlier captures gave, the store is
// emptied and every capture so far read again plainly, in far less room,
// and the rest plainly too; when one of them cannot be read again (the
// standard input, a pipe), raises std::bad_alloc. Raises std::bad_alloc
// when storage runs out otherwise. The store is consistent after any of
// these.
void scan_captures(SectorStore& store, std::span<const std::string> paths);
