// What korvaxen-find prints of its own: the usage text, the lines of what it
// finds and the messages of finding nothing. Each line and message ends with
// a line feed. The sector lines are korvaxen-route's (chart/sector_line.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "chart/hideouts.h"
#include "chart/warp_search.h"
#include "cli/command_line.h"
#include "questions.h"
#include "store/sector_store.h"

// The usage text, printed by --help and below the line that names a mistake.
std::string find_usage();

inline constexpr Companion FIND_PROGRAM = {"korvaxen-find", find_usage};

// Adds to `text` the line of sector `number` found at `distance` warps: the
// distance right-aligned in five columns, two blanks, and the sector's line
// as korvaxen-route writes it ("    2  088    port: ...").
// REQUIRES: `known` is null or the record of `number`.
void append_found_line(std::string& text, std::uint32_t distance, std::uint16_t number,
                       const SectorNode* known);

// The lines of `numbers`, sectors of `store` that `reach` reaches, each as
// append_found_line writes it with its distance, in the order of `numbers`.
// REQUIRES: `reach` is a search of `store`; each of `numbers` has a record
// in `store` and is given once. Raises std::bad_alloc.
std::string found_lines(const SectorStore& store, const WarpReach& reach,
                        std::span<const std::uint16_t> numbers);

// Adds to `text` the line of a sector that no route reaches: a "-" where
// the distance stands, then as append_found_line ("    -  088    port: ...").
// REQUIRES: as for append_found_line.
void append_unreached_line(std::string& text, std::uint16_t number, const SectorNode* known);

// Adds to `text` the line of a bubble whose gate is at `distance` warps: the
// distance as append_found_line writes it, the gate, two blanks, the number
// of its sectors and the sectors, each number as the warp tree writes it
// ("    2  214  3 sectors: 301 302 998").
// REQUIRES: the bubble has sectors, in ascending order.
void append_bubble_line(std::string& text, std::uint32_t distance, const Bubble& bubble);

// Adds to `text` the line of a trade pair whose nearer sector is at
// `distance` warps:
// "    1  013 <-> 214  BSB SBB  organics to 214; fuel ore to 13".
// REQUIRES: `pair` trades both ways (each sells the other something).
void append_pair_line(std::string& text, std::uint32_t distance, const TradePair& pair);

// The messages of status 1.
std::string never_displayed_message(std::uint16_t from);
std::string no_port_message(std::string_view letters, std::uint16_t from);
std::string no_pair_message(std::uint16_t from);
std::string no_unexplored_message(std::uint16_t from);
std::string no_dead_end_message(std::uint16_t from);
std::string no_bubble_message(std::uint32_t most, std::uint16_t from);
std::string no_back_door_message(std::uint16_t sector);
