/*
 * Turns the mine mark and fighters text of sector records into one set of numbers to avoid.
 */
#include "chart/danger.h"

bool fighters_are_players(std::string_view fighters) {
  return fighters.find("(yours)") != std::string_view::npos ||
         fighters.find("(belong to your Corp)") != std::string_view::npos;
}

// Mines count even where the fighters are the player's own.
bool is_dangerous(const SectorNode& sector) {
  // Fighters whose owner the line does not say may be anyone's.
  return sector.mined != 0 ||
         (!sector.fighters.is_null() && !fighters_are_players(sector.fighters.view()));
}

SectorSet sectors_to_avoid(const SectorStore& store, std::span<const std::uint16_t> named,
                           bool safe) {
  SectorSet avoid;
  // Named sectors go in without a look at the store, so one without a record is avoided too.
  for (std::uint16_t number : named) avoid.set(number);
  if (safe) {
    for (const SectorNode& sector : store.sectors()) {
      if (is_dangerous(sector)) avoid.set(sector.number);
    }
  }
  return avoid;
}
