// A sector display: the line "Sector: N" and the display lines under it.
#pragma once

#include <cstdint>

#include "line_reader.h"
#include "store/sector_batch.h"

// Writes the operations that replace any record of sector `number` by a
// fresh one and fill it from the display lines that follow in `in`: "Port: ",
// "Planet: ", "Fighters in sector: " (texts), "Warps lead to: " (a warp per
// number), the mine warning, and "Other Ships:" with up to MAX_SHIPS ship
// lines and the warp line behind them. Returns after consuming the line that
// ended the display (the first that is none of these), or at the end of the
// data. REQUIRES: number != 0.
void parse_sector_display(std::uint16_t number, LineReader& in, SectorBatch& out);
