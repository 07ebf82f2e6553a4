// The line that korvaxen-route prints for a sector on a route, and that a
// list of sectors shows for each.
#pragma once

#include <cstdint>
#include <string>

#include "store/sector_store.h"

// Adds to the end of `text` the number `number` as the warp tree writes it,
// with at least three digits: "007", "214", "40210".
void append_sector_number(std::string& text, std::uint16_t number);

// The line of sector `number`, ended by a line feed: the number as the warp
// tree writes it, with at least three digits ("007"), then, from the eighth
// column on, what a pilot must know there, where anything is: "mined", the
// fighters ("fighters: " and the text) and the port ("port: " and the text),
// joined by "; ", a label alone for an empty text. For a sector without a
// record (`known` null) the note is "unexplored". A line without any note
// is the number alone.
// REQUIRES: `known` is null or the record of `number`.
std::string sector_line(std::uint16_t number, const SectorNode* known);

// sector_line's line added to the end of `text`, for a list of many lines.
// REQUIRES: as for sector_line.
void append_sector_line(std::string& text, std::uint16_t number, const SectorNode* known);
