// --safe and --avoid: the sectors a route may not pass, asked for alike by
// every companion that searches the warps.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "store/sector_store.h"

// What --safe and --avoid ask for.
struct AvoidOptions {
  bool safe = false;
  std::vector<std::uint16_t> named;  // every number --avoid gave, in the order given

  // The two options in a usage text's first line, and their lines below it.
  static constexpr std::string_view SYNOPSIS = "[--safe] [--avoid N[,N...]]...";
  static constexpr std::string_view OPTION_LINES =
      "  --safe           pass no mined sector and no sector with fighters\n"
      "                   that are not yours or your corporation's\n"
      "  --avoid N[,N...] pass none of these sectors; may be given again\n";

  // Declares --safe (once) and --avoid (as often as wanted) on `line`, which
  // fills this object when it runs. REQUIRES: this object outlives the run.
  void declare(CommandLine& line);

  // True when either option was given.
  bool given() const { return safe || !named.empty(); }

  // The sectors to avoid in `store`: those named and, with --safe, every
  // sector that chart/danger.h calls dangerous. Only reads the store.
  SectorSet sectors(const SectorStore& store) const;
};
