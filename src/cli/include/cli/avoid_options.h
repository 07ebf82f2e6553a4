// --safe and --avoid: the sectors a route may not pass, asked for alike by
// every companion that searches the warps.
#pragma once

#include <cstdint>
#include <string>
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

  // The usage text of a companion with these options: `head` (the first
  // line up to them, "Usage: korvaxen-route "), SYNOPSIS, `operands` (the
  // rest of that line, " <capture> <from> <to>\n"), an empty line, `about`
  // (what the companion does, and its own options' lines), OPTION_LINES, the
  // shell's lines (CommandLine::OPTION_LINES), an empty line and `notes`.
  static std::string usage(std::string_view head, std::string_view operands, std::string_view about,
                           std::string_view notes);

  // Declares --safe (once) and --avoid (as often as wanted) on `line`, which
  // fills this object when it runs. REQUIRES: this object outlives the run.
  void declare(CommandLine& line);

  // True when either option was given.
  bool given() const { return safe || !named.empty(); }

  // The sectors to avoid in `store`: those named and, with --safe, every
  // sector that chart/danger.h calls dangerous. Only reads the store.
  SectorSet sectors(const SectorStore& store) const;
};
