// korvaxen-route's run: the command line in, a route or one message out.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The exit statuses.
inline constexpr int ROUTE_FOUND = 0;
inline constexpr int ROUTE_NOT_FOUND = 1;  // a sector without a record, or no known way
inline constexpr int ROUTE_USAGE_ERROR = 2;
inline constexpr int ROUTE_FAILED = 3;  // the capture cannot be read, or storage ran out

// What a run prints on the standard output, and its exit status.
struct RouteRun {
  int status = ROUTE_FOUND;
  std::string output;
};

// The sector number that `text` spells: one or more decimal digits, leading
// zeros allowed (the warp tree writes 7 as 007), with a value from 1 to
// 65535. Nothing for anything else: a sign, a blank, an empty text, 0.
std::optional<std::uint16_t> parse_sector_number(std::string_view text);

// Runs korvaxen-route on its command line (`args[0]` is the program's name)
// without printing: checks the arguments, reads the capture and finds the
// route. Never raises: a failure becomes its message and status.
RouteRun route_command(std::span<const char* const> args);

// route_command, its output written to the standard output. Returns the exit
// status; 3, with korvaxen's "Cannot write output file" message for the
// console, when the output cannot be written. Never ends the process.
int run_route(std::span<const char* const> args);
