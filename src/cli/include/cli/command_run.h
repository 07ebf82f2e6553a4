// What a companion's run ends with, and the one place that prints it.
//
// Every companion (korvaxen-route, korvaxen-map, korvaxen-find and any
// other that korvaxen_companion builds) follows the Unix habits: its results
// go to the standard output, and every message of a status other than 0
// goes to the standard error. korvaxen itself, whose messages
// go to the standard output, has a run of its own (app/run.h).
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/sector_store.h"

// The exit statuses of every companion.
inline constexpr int STATUS_DONE = 0;
inline constexpr int STATUS_NOT_FOUND = 1;    // nothing to show: an unknown sector, no route
inline constexpr int STATUS_USAGE_ERROR = 2;  // a wrong command line
inline constexpr int STATUS_FAILED = 3;       // a file could not be read or written, or no memory

// What a run prints and its exit status.
struct CommandRun {
  int status = STATUS_DONE;
  std::string output;    // the results, for the standard output
  std::string messages;  // the messages, for the standard error
};

// A mistake on the command line. what() names it in one sentence with its
// full stop, without the program's name or a line end ("<from> is \"x\",
// which is not a whole number from 1 to 65535.");
// the command line's run (CommandLine::run) prints it with the name and the
// usage text, status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The store of the captures at `paths`, read whole in the order given into
// one store (its list in ascending order of number), each as a whole
// capture: a later display of a sector replaces an earlier one and a report
// adds to it, as within one capture. "-" is the standard input
// (scan_captures in capture/capture_reader.h).
// Raises UsageError when "-" is named more than once ("\"-\" is named more
// than once: the standard input can be read once only."), before anything
// is read; CaptureError (capture/capture_error.h) for the first capture
// that cannot be opened or read, std::bad_alloc when storage runs out;
// CommandLine::run turns both into their messages, status 3.
// REQUIRES: `paths` holds at least one name.
SectorStore load_store(std::span<const std::string> paths);

// Prints `run`: its output on the standard output, checked to the last
// flush, then its messages on the standard error. Returns its status, or 3
// when the output could not be written, after korvaxen's message for the
// console ("Cannot write output file \"con\"") on the standard error. Never
// ends the process.
int print_run(const CommandRun& run);
