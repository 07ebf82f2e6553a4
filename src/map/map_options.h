// korvaxen-map's options, from the values its command line gave to what
// they ask for.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/avoid_options.h"
#include "cli/command_line.h"

inline constexpr int DEFAULT_WITHIN = 2;
inline constexpr int MOST_WITHIN = 50;

// The values of the options as the command line gave them, each checked by
// the shell: given once, and each a number in its range (CommandLine::numbers).
struct MapOptionWords {
  std::vector<std::uint32_t> around;  // none or one sector number
  std::vector<std::uint32_t> route;   // none or two sector numbers
  std::vector<std::uint32_t> within;  // none or one number from 1 to MOST_WITHIN
  AvoidOptions avoid;

  // Declares --around N, --route A B, --within K, --safe and --avoid on
  // `line`, which fills this object when it runs. REQUIRES: this object
  // outlives the run.
  void declare(CommandLine& line);
};

struct MapOptions {
  std::optional<std::uint16_t> around;
  std::optional<std::uint16_t> route_from;  // both or neither
  std::optional<std::uint16_t> route_to;
  int within = DEFAULT_WITHIN;
  AvoidOptions avoid;
};

// What `words` ask for. Raises UsageError (cli/command_run.h) with the
// first mistake in how the options go together: --within without --around
// or --route ("option --within needs --around or --route."), --safe or
// --avoid without --route ("option --safe needs --route.").
MapOptions read_map_options(const MapOptionWords& words);
