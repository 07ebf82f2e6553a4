#include "cli/avoid_options.h"

#include "chart/danger.h"

void AvoidOptions::declare(CommandLine& line) {
  line.flag("--safe", safe);
  line.sector_lists("--avoid", named);
}

SectorSet AvoidOptions::sectors(const SectorStore& store) const {
  return sectors_to_avoid(store, named, safe);
}
