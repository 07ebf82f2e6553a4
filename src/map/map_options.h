// korvaxen-map's options, from the words of its command line to what they
// ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The values of the options as the command line gave them, every time each
// was given (CommandLine::option and flag fill them).
struct MapOptionWords {
  std::vector<std::string> around;  // one value each time
  std::vector<std::string> route;   // two values each time
  std::vector<std::string> within;  // one value each time
  std::vector<std::string> avoid;   // one list each time
  bool safe = false;
};

inline constexpr int DEFAULT_WITHIN = 2;
inline constexpr int MOST_WITHIN = 50;

struct MapOptions {
  std::optional<std::uint16_t> around;
  std::optional<std::uint16_t> route_from;  // both or neither
  std::optional<std::uint16_t> route_to;
  int within = DEFAULT_WITHIN;
  bool safe = false;
  std::vector<std::uint16_t> avoid;
};

// What `words` ask for. Raises UsageError (cli/command_run.h) with the
// first mistake, looked for in the order of the options in the usage text:
// an option other than --avoid given twice ("option --around is given more
// than once."), a value that is not a sector number (`--around is given
// "x", which is not a whole number from 1 to 65535.`) or for --within not a
// number from 1 to MOST_WITHIN, --within without --around or --route
// ("option --within needs --around or --route."), --safe or --avoid without
// --route ("option --safe needs --route.").
MapOptions read_map_options(const MapOptionWords& words);
