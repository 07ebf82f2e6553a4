// Scanning a large capture on several threads at once.
//
// The capture is cut into segments of a fixed size. Worker threads each
// parse a segment from its first line on, as if the scan stood between two
// blocks there, and run on past the segment's end to the first line start
// behind it where they stand between blocks again; they note where each
// block they read opened and ended. The calling thread applies the
// segments' operations in order. Where the true scan of the capture arrives
// in a segment between two blocks, it is in the state the segment's worker
// was in at that place, so from there on the worker's operations are the
// true scan's. Where it arrives inside a block that the worker read (the
// worker began inside a block and took one of its lines for the start of
// another), the calling thread reads on by itself until it meets a place
// that some later worker passed between blocks, and takes that worker's
// operations from there. The store therefore ends exactly as after reading
// the capture from its start to its end on one thread.
//
// A worker stops reading one segment past its own: a block longer than that
// is read by the calling thread, so the operations that wait to be applied
// stay within a few segments, whatever the capture holds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/byte_source.h"

// Reads the capture in `source` into the store with `workers` threads
// parsing segments of `segment_size` bytes (both at least 1). The store
// changes only on the calling thread, in capture order. A failure of the
// reading (CaptureError, std::bad_alloc) is raised after the displays and
// report lines read before it have been applied, as a scan on one thread
// raises it. Raises std::system_error, having read nothing, when not one
// worker thread can be started.
void scan_capture_segments(const ByteSource& source, std::uint64_t segment_size,
                           std::size_t workers);
