// A scout or battle-group report: the lines under its heading.
#pragma once

#include "line_reader.h"
#include "store/sector_batch.h"

// Reads a scout or battle-group report, beginning with the line after its
// heading, and writes the operations that record the mines, fighters,
// planets and ports it tells. Returns after consuming the line that ended the
// report (an ending keyword, or a line that is no report line), or at the end
// of the data. It never replaces a record, adds a warp or a ship line.
void parse_scout_report(LineReader& in, SectorBatch& out);
