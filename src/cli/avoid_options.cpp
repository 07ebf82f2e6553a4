/*
 * Registers both options on the command line, whose run fills the fields before it calls the body;
 * sectors() gives the full answer only from then on, since it reads them as they stand.
 */
#include "cli/avoid_options.h"

#include "chart/danger.h"

void AvoidOptions::declare(CommandLine& line) {
  line.flag("--safe", safe);
  line.sector_lists("--avoid", named);
}

std::string AvoidOptions::usage(std::string_view head, std::string_view operands,
                                std::string_view about, std::string_view notes) {
  std::string text(head);
  text += SYNOPSIS;
  text += operands;
  text += '\n';
  text += about;
  text += OPTION_LINES;
  text += CommandLine::OPTION_LINES;
  text += '\n';
  text += notes;
  return text;
}

SectorSet AvoidOptions::sectors(const SectorStore& store) const {
  return sectors_to_avoid(store, named, safe);
}
