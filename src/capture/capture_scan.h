// The scan of a capture: which lines open blocks, and the parsers of the two
// kinds of block. Each is a function of the lines a LineReader gives: it
// appends what it reads to a batch and never sees the store, a thread or
// anything of how the capture is being read.
//
// The scanner reads the capture line by line. A line that begins with
// "Sector: " and a number other than 0 opens a sector display; a line that
// begins with one of the two report headings opens a scout or battle-group
// report. Each block's parser reads the lines that follow it and returns
// after consuming the line that ended the block, which the scanner therefore
// never sees. Every other line is skipped: nothing in a capture's content is
// an error.
//
// Between two blocks the scanner keeps no state at all: where it stands at
// the top level, what it does from there on depends only on the bytes from
// there on. The parallel reading relies on this (chunk_parse.h).
#pragma once

#include <cstdint>

#include "line_reader.h"
#include "store/sector_batch.h"

// What one step of the scan read.
enum class Step {
  NOTHING,  // no line: the data had ended, or the reader is cut
  LINE,     // one line that opens no block
  DISPLAY,  // a sector display, with the line that ended it
  REPORT,   // a scout or battle-group report, with the line that ended it
};

// Reads one line at the top level of the capture and, when it opens a block,
// the whole block. Returns what it read.
Step scan_step(LineReader& in, SectorBatch& out);

// Reads the capture from where `in` stands to its end: scan_step until the
// end-of-file indicator is set.
void scan_lines(LineReader& in, SectorBatch& out);

// Writes the operations that replace any record of sector `number` by a
// fresh one and fill it from the display lines that follow in `in`. Returns
// after consuming the line that ended the display, or at the end of the
// data. REQUIRES: number != 0.
void parse_sector_display(std::uint16_t number, LineReader& in, SectorBatch& out);

// Reads a scout or battle-group report, beginning with the line after its
// heading, and writes the operations that record the mines, fighters,
// planets and ports it tells. Returns after consuming the line that ended the
// report, or at the end of the data. It never deletes a record, adds a warp
// or a ship line.
void parse_scout_report(LineReader& in, SectorBatch& out);
