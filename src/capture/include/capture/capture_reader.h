// The capture reader: reads the sector displays and the scout and
// battle-group reports of a capture into a sector store.
//
// How a capture is read, and the threads that read it, are this part's own
// business (pipeline.h): the caller gives a store and a capture, and gets
// the store filled exactly as reading the capture line by line on one
// thread, from its first line to its end, would fill it. The reading rules
// live in line_reader.h (bytes to lines), line_rules.h and keywords.h (lines
// to words) and capture_scan.h (which lines open and end which blocks).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "store/sector_store.h"

// A capture that cannot be opened or read. what() is the whole message that
// the run prints; the run ends with exit status 3.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message of a CaptureError: `action` is "open" or "read".
std::string capture_error_message(std::string_view action, std::string_view path);

// Reads the capture at `path` from its first line to its end into `store`,
// adding to what it holds, and closes it. Raises CaptureError with the
// "Cannot open file" message when the file cannot be opened or is a
// directory, and with "Cannot read file" when reading it fails (the store
// then holds the blocks read before the failure); std::bad_alloc when
// storage runs out. The store is consistent after any of them.
void scan_capture(SectorStore& store, const std::string& path);

// The same for a capture held in memory, which cannot fail to be read.
void scan_capture_bytes(SectorStore& store, std::string_view bytes);
