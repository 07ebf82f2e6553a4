// The scan of a capture: which lines open blocks.
//
// The scanner reads the capture line by line. A line that begins with
// "Sector: " and a number other than 0 opens a sector display
// (sector_display.h); a line that begins with one of the two report headings
// opens a scout or battle-group report (scout_report.h). Each block's parser
// reads the lines that follow it and returns after consuming the line that
// ended the block, which the scanner therefore never sees. Every other line
// is skipped: nothing in a capture's content is an error.
//
// The scan and the parsers are functions of the lines a LineReader gives:
// they append what they read to a batch and never see the store, a thread or
// anything of how the capture is being read.
//
// Between two blocks the scanner keeps no state at all: where it stands at
// the top level, what it does from there on depends only on the bytes from
// there on. The parallel reading relies on this (parallel/chunk_parse.h).
#pragma once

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
