// The capture reader: turns the sector displays and the scout and
// battle-group reports of a capture into changes of the sector store.
//
// The scanner reads the capture line by line. A line that begins with
// "Sector: " and a number other than 0 opens a sector display; a line that
// begins with one of the two report headings opens a report. Each block's
// parser reads the lines that follow it and returns after consuming the line
// that ended the block, which the scanner therefore never sees. Every other
// line is skipped: nothing in a capture's content is an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "capture/capture_stream.h"

// Reads the capture at `path` from its first line to its end into the store
// and closes it. Raises CaptureError when the file cannot be opened or read,
// std::bad_alloc when storage runs out.
void scan_capture(const std::string& path);

// The same for a capture held in memory.
void scan_capture_bytes(std::string_view bytes);

// Reads one capture from `capture` to its end into the store.
void scan_capture_stream(CaptureStream& capture);

// Replaces any record of sector `number` by a fresh one at the tail of the
// list and fills it from the display lines that follow in `capture`. Returns
// after consuming the line that ended the display, or at the end of the
// capture. REQUIRES: number != 0.
void parse_sector_display(std::uint16_t number, CaptureStream& capture);

// Reads a scout or battle-group report, beginning with the line after its
// heading, and records the mines, fighters, planets and ports it tells.
// Returns after consuming the line that ended the report, or at the end of
// the capture. It never deletes a record, adds a warp or a ship line.
void parse_scout_report(CaptureStream& capture);
