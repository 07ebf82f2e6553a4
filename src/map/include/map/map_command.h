// korvaxen-map's command: a capture in, a map file out.
//
// The map goes into its file; the standard output stays empty. Every message
// goes to the standard error, as does the progress of a long layout.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "cli/command_line.h"
#include "cli/command_run.h"

enum class MapFormat { svg, png, pdf, dot };

// The format that the ending of the map's name chooses, in any letter case:
// ".svg", ".png", ".pdf" or ".dot" (a name that is only ".dot" too). Nothing
// for any other name.
std::optional<MapFormat> map_format(std::string_view name);

// The usage text, printed by --help and below the line that names a mistake.
inline constexpr std::string_view MAP_USAGE =
    "Usage: korvaxen-map <capture> <map>\n"
    "\n"
    "  Draws the sectors and warps that <capture>, the saved screen text of a\n"
    "  VOXTAN game, shows. The ending of <map> chooses the format: .svg, .png\n"
    "  or .pdf for a picture with a legend, .dot for the graph as DOT text to\n"
    "  draw with Graphviz's tools.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "  -- ends the options.\n";

inline constexpr Companion MAP_PROGRAM = {"korvaxen-map", MAP_USAGE};

// Runs korvaxen-map on its command line (`args[0]` is the program's name):
// reads the options and operands and the capture, then writes the map into
// its file (platform::OutputFile: a file of its name is replaced only by a
// complete map). Returns what to print rather than printing it; the progress
// of a long layout goes to the standard error as it happens. Status 0 with
// nothing to print; 2 also for a format this build cannot write; 3 also
// when the map file or the drawing fails; otherwise as the shell has them
// (cli/command_line.h). Never raises.
CommandRun map_command(std::span<const char* const> args);
