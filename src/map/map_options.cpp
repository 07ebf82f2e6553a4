/*
 * Declares the map options with their ranges, then, once the command line has filled the words,
 * turns them into MapOptions and rejects combinations that do not go together.
 */
#include "map_options.h"

#include "cli/command_run.h"

void MapOptionWords::declare(CommandLine& line) {
  line.numbers("--around", around, {1, 65535});
  line.numbers("--route", route, {1, 65535}, 2);
  line.numbers("--within", within, {1, MOST_WITHIN});
  avoid.declare(line);
}

MapOptions read_map_options(const MapOptionWords& words) {
  MapOptions options;
  // The casts to 16 bits lose nothing, since declare limits sector numbers to 65535.
  if (!words.around.empty()) options.around = static_cast<std::uint16_t>(words.around[0]);
  if (!words.route.empty()) {
    options.route_from = static_cast<std::uint16_t>(words.route[0]);
    options.route_to = static_cast<std::uint16_t>(words.route[1]);
  }
  if (!words.within.empty()) options.within = static_cast<int>(words.within[0]);
  options.avoid = words.avoid;

  bool part = options.around || options.route_from;
  // Looks at the words because options.within is 2 even without --within; a lone "--within 2"
  // still raises.
  if (!words.within.empty() && !part) {
    throw UsageError("option --within needs --around or --route.");
  }
  if (!options.route_from) {
    if (options.avoid.safe) throw UsageError("option --safe needs --route.");
    if (!options.avoid.named.empty()) throw UsageError("option --avoid needs --route.");
  }
  return options;
}
