// The capture reader: reads the sector displays and the scout and
// battle-group reports of a capture into a sector store.
//
// The plain reader, read_capture(), takes the capture's bytes from a
// ByteSource, cuts them into lines (line_reader.h), finds the blocks and
// parses them into a batch of store operations (block_scan.h), and applies
// the batch to the store through a SectorLoader, all on the calling thread.
// scan_capture() reads a large capture of a known size with several threads
// instead (parallel/parallel_reader.h), which fills the store exactly as the
// plain reader would; every other capture it reads plainly.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/byte_source.h"
#include "store/sector_loader.h"
#include "store/sector_store.h"

// A capture that cannot be opened or read. what() is the whole message that
// the run prints; the run ends with exit status 3.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of a CaptureError: `action` is "open" or "read".
std::string capture_error_message(std::string_view action, std::string_view path);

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

// Opens the capture at `path` and reads it into `store` as read_capture()
// would, in parallel when that pays: a regular file of 256 KiB or more, in a
// process whose memory is not limited (the parallel reading never makes
// storage run short by itself). Raises CaptureError with the "Cannot open
// file" message when the file cannot be opened or is a directory, and as
// read_capture() does otherwise.
void scan_capture(SectorStore& store, const std::string& path);

// The same for a capture held in memory, which cannot fail to be read.
void scan_capture_bytes(SectorStore& store, std::string_view bytes);

// Reads the captures at `paths` into `store`, in the order given, each from
// its first line to its end as scan_capture() reads one: a capture's end
// ends a display or a report cut short, as the end of any capture does, and
// the next capture begins between blocks. So a later display of a sector
// replaces an earlier one and a report adds to it, as within one capture.
// The name "-" is the standard input, read as a pipe is
// (platform::InputFile::standard_input). Raises CaptureError for the first
// capture that cannot be opened or read, as scan_capture() does; the store
// then holds what the captures before it gave, and what that one gave
// before it failed. When a parallel reading runs out of storage on top of
// what earlier captures gave, the store is emptied and every capture so far
// read again plainly, in far less room, and the rest plainly too; when one
// of them cannot be read again (the standard input, a pipe), raises
// std::bad_alloc. Raises std::bad_alloc when storage runs out otherwise.
// The store is consistent after any of these.
void scan_captures(SectorStore& store, std::span<const std::string> paths);
