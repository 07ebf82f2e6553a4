// korvaxen-map's command: a capture in, a map file out.
//
// The map goes into its file; the standard output stays empty. Every message
// goes to the standard error, as does the progress of a long layout.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "cli/command_run.h"

enum class MapFormat { svg, png, pdf, html, dot };

// The format that the ending of the map's name chooses, in any letter case:
// ".svg", ".png", ".pdf", ".html" or ".htm" (the page) or ".dot" (a name that
// is only ".dot" too). Nothing for any other name.
std::optional<MapFormat> map_format(std::string_view name);

// The usage text, printed by --help and below the line that names a mistake.
std::string map_usage();

inline constexpr Companion MAP_PROGRAM = {"korvaxen-map", map_usage};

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
