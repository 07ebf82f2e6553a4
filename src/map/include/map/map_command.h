// korvaxen-map's run: a capture in, a map file out.
//
// Everything it prints goes to the standard output, as korvaxen's messages
// do; only the progress of a long layout goes to the standard error.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The exit statuses.
inline constexpr int MAP_WRITTEN = 0;
inline constexpr int MAP_USAGE_ERROR = 2;  // wrong arguments, or a format this build cannot write
inline constexpr int MAP_FAILED = 3;       // the capture, the map file or the drawing failed

enum class MapFormat { svg, png, pdf, dot };

// The format that the ending of the map's name chooses, in any letter case:
// ".svg", ".png", ".pdf" or ".dot". Nothing for any other name.
std::optional<MapFormat> map_format(std::string_view name);

// The usage text, printed below the line that names the mistake.
inline constexpr std::string_view MAP_USAGE =
    "Usage: korvaxen-map <capture> <map>\n"
    "\n"
    "  Draws the sectors and warps that <capture>, the saved screen text of a\n"
    "  VOXTAN game, shows. The ending of <map> chooses the format: .svg, .png\n"
    "  or .pdf for a picture with a legend, .dot for the graph as DOT text to\n"
    "  draw with Graphviz's tools.\n";

// What a run printed on the standard output, and its exit status.
struct MapRun {
  int status = MAP_WRITTEN;
  std::string output;
};

// Runs korvaxen-map on its command line (`args[0]` is the program's name):
// checks the arguments, reads the capture, then creates or empties the map
// file and writes the map into it. Returns what to print rather than
// printing it; the progress of a long layout goes to the standard error as
// it happens. Never raises.
MapRun map_command(std::span<const char* const> args);

// map_command, its output printed on the standard output. Returns the exit
// status. Never ends the process.
int run_map(std::span<const char* const> args);
