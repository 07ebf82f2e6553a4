// Which sectors a careful pilot keeps out of (korvaxen-route --safe), and
// whose fighters are the player's own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "chart/warp_search.h"
#include "store/sector_store.h"

// True when a fighters text (as "Fighters in sector: " gave it) names the
// player's own fighters or the corporation's: it holds "(yours)" or
// "(belong to your Corp)", in that letter case.
bool fighters_are_players(std::string_view fighters);

// True for a sector that is mined, or that holds fighters that are not the
// player's: a fighters text, even an empty one, for which
// fighters_are_players is false.
bool is_dangerous(const SectorNode& sector);

// The sectors to avoid: those named in `named`, and with `safe` every known
// sector that is_dangerous. Only reads the store.
SectorSet sectors_to_avoid(const SectorStore& store, std::span<const std::uint16_t> named,
                           bool safe);
