// The capture reader: turns the sector displays and the scout and
// battle-group reports of a capture into changes of the sector store.
//
// The scanner reads the capture line by line. A line that begins with
// "Sector: " and a number other than 0 opens a sector display; a line that
// begins with one of the two report headings opens a report. Each block's
// parser reads the lines that follow it and returns after consuming the line
// that ended the block, which the scanner therefore never sees. Every other
// line is skipped: nothing in a capture's content is an error.
//
// The parsers write what they read as store operations (store_operations.h)
// and never look at the store. A scan runs them on a thread of their own
// while the calling thread applies their operations to the store, so that
// the reading of lines and the cache misses of the store overlap; a regular
// file's blocks are read ahead of both by a third (see CaptureStream). A
// regular file of some megabytes is parsed in segments by several threads
// instead (segment_scan.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "capture/capture_stream.h"
#include "capture/store_operations.h"

// Reads the capture at `path` from its first line to its end into the store
// and closes it: in segments on several threads when it is a regular file of
// at least 4 MiB, as a stream otherwise. Raises CaptureError when the file
// cannot be opened or read, std::bad_alloc when storage runs out.
void scan_capture(const std::string& path);

// The same for a capture held in memory.
void scan_capture_bytes(std::string_view bytes);

// Reads one capture from `capture` to its end into the store. The lines are
// read on a second thread when one can be started, on the calling thread
// otherwise; either way the store changes only on the calling thread, in
// capture order. A failure of the reading (CaptureError, std::bad_alloc)
// is raised here after the displays and report lines read before it have
// been applied, as if each had been applied on reading it.
void scan_capture_stream(CaptureStream& capture);

// The same scan on the calling thread alone, applying each block of
// operations as it fills: what scan_capture_stream does when no thread can
// be started.
void scan_capture_stream_alone(CaptureStream& capture);

// Reads the whole of `capture` into operations.
void read_capture_operations(CaptureStream& capture, OperationWriter& out);

// Watches a scan at its top level, where it is between blocks: the scans of
// parts of a capture (segment_scan.h) learn there where their blocks lie.
class TopLevelWatch {
 public:
  // Called before each line that the scan reads at the top level; true ends
  // the scan there, before that line.
  virtual bool stop_before_line(const CaptureStream& capture) = 0;
  // A block (a display or a report) opens with the line at `open`; its
  // parser has not written anything yet.
  virtual void block_opens(std::uint64_t open) = 0;
  // The block that opened last has ended; the scan is at `close`.
  virtual void block_ends(std::uint64_t close) = 0;

 protected:
  ~TopLevelWatch() = default;
};

// Reads `capture` into operations until its end, or until `watch` (when not
// null) stops it; returns true in that case.
bool read_capture_operations(CaptureStream& capture, OperationWriter& out, TopLevelWatch* watch);

// The same on the calling thread, applying the operations through `applier`
// each time a block fills and once more at the end. A failure of the reading
// is raised after the operations before it have been applied and the
// applier finished; a failure of the store (std::bad_alloc) is raised as it
// comes.
bool read_and_apply(CaptureStream& capture, OperationApplier& applier, TopLevelWatch* watch);

// Writes the operations that replace any record of sector `number` by a
// fresh one at the tail of the list and fill it from the display lines that
// follow in `capture`. Returns after consuming the line that ended the
// display, or at the end of the capture. REQUIRES: number != 0.
void parse_sector_display(std::uint16_t number, CaptureStream& capture, OperationWriter& out);

// Reads a scout or battle-group report, beginning with the line after its
// heading, and writes the operations that record the mines, fighters,
// planets and ports it tells. Returns after consuming the line that ended the
// report, or at the end of the capture. It never deletes a record, adds a
// warp or a ship line.
void parse_scout_report(CaptureStream& capture, OperationWriter& out);
