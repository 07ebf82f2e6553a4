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
    "Usage: korvaxen-map [--around N] [--route A B] [--within K] [--safe]\n"
    "                    [--avoid N[,N...]]... <capture> <map>\n"
    "\n"
    "  Draws the sectors and warps that <capture>, the saved screen text of a\n"
    "  VOXTAN game, shows: all of them, or those near sector N, or a route and\n"
    "  the sectors near it, or both. The ending of <map> chooses the format:\n"
    "  .svg, .png or .pdf for a picture with a legend, .dot for the graph as\n"
    "  DOT text to draw with Graphviz's tools.\n"
    "\n"
    "  --around N       draw the sectors at most K warps from sector N, each\n"
    "                   warp counted whichever way it leads\n"
    "  --route A B      draw the route from A to B that korvaxen-route finds,\n"
    "                   highlighted, and the sectors at most K warps from it\n"
    "  --within K       K, from 1 to 50 (default 2)\n"
    "  --safe           the route passes no mined sector and no sector with\n"
    "                   fighters that are not yours or your corporation's\n"
    "  --avoid N[,N...] the route passes none of these sectors; may be given\n"
    "                   again\n"
    "  --help           show this text\n"
    "  --version        show the version\n"
    "\n"
    "  --within needs --around or --route; --safe and --avoid need --route.\n"
    "  -- ends the options.\n";

inline constexpr Companion MAP_PROGRAM = {"korvaxen-map", MAP_USAGE};

// Runs korvaxen-map on its command line (`args[0]` is the program's name):
// reads the options and operands and the capture, lays the map out and
// draws it into memory, and only then writes it into its file
// (platform::OutputFile: a file of its name is replaced only by a complete
// map). The layout and the drawing run in a child process
// (platform::run_in_child), so that a library that aborts or crashes when
// memory, threads, stack or descriptors run short ends only that child.
// Returns what to print rather than printing it; the progress of a long
// layout goes to the standard error as it happens. Status 0 with nothing to
// print; 1 with one line when the sector of --around was never displayed or
// --route finds no route (korvaxen-route's line); 2 also for a format this
// build cannot write; 3 also when the map file or the drawing fails
// ("Cannot lay out map", "Cannot draw map", or "Out of memory" when the
// child ran out of memory as far as can be told); otherwise as the shell has
// them (cli/command_line.h). Never raises.
CommandRun map_command(std::span<const char* const> args);
