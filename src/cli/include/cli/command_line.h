// A companion's command line, and its run: the options and operands in, the
// results or one failure's message out.
//
// Every companion is its `main`, its command and a line in the build. The
// command declares its options on a CommandLine and hands run() the body
// that does the work; the shell does the rest alike for all:
//
//   CommandRun route_command(std::span<const char* const> args) {
//     CommandLine line(ROUTE_PROGRAM);
//     bool safe = false;
//     line.flag("--safe", safe);
//     return line.run(args, [&](std::span<const std::string> operands) { ... });
//   }
//   int main(int argc, char** argv) {
//     return print_run(route_command(std::span<const char* const>(argv, argc)));
//   }
//
// The command line follows the Unix habits: options and operands in any
// order; `--` ends the options, so every word after it is an operand (a
// capture named "-x.cap", say); `--name=value` and `--name value` alike;
// `--help` prints the usage text, `--version` the version, both on the
// standard output with status 0, wherever an option may stand. An option
// that is not declared, a value option without its value and a flag given
// a value are mistakes: the program's name, the mistake, an empty line and
// the usage text on the standard error, status 2.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_run.h"

// What a companion is called and how it is used.
struct Companion {
  std::string_view name;   // "korvaxen-route": what --version and every mistake begin with
  std::string_view usage;  // the usage text, whole lines
};

// The work of a companion once its options are read: takes the operands, in
// the order given, and returns what to print. May raise UsageError for a
// wrong operand, CaptureError and std::bad_alloc (load_store).
using CommandBody = std::function<CommandRun(std::span<const std::string> operands)>;

class CommandLine {
 public:
  explicit CommandLine(const Companion& companion);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  ~CommandLine();

  // Declares the flag `name` ("--safe"): `given` becomes true when it is
  // given, once or more. REQUIRES: run() was not called yet; `given`
  // outlives the run.
  void flag(const std::string& name, bool& given);

  // Declares the option `name` ("--avoid"), which takes `count` values each
  // time it is given (the first may follow an `=`), and may be given again:
  // `values` gets every value, in the order given. A value is the next word
  // whatever it looks like, as getopt takes it ("--avoid --safe" gives
  // --avoid the value "--safe"). REQUIRES: as for flag(); `count` >= 1.
  void option(const std::string& name, std::vector<std::string>& values, int count = 1);

  // Reads `args` (`args[0]` is the program's name, and may be missing) into
  // the declared options and, unless --help or --version is given, runs
  // `body` on the operands. Turns every failure into its message and
  // status: a mistake in the options or a UsageError of `body` (2), a
  // CaptureError with its own message and std::bad_alloc with "Out of
  // memory" (3). Never raises.
  CommandRun run(std::span<const char* const> args, const CommandBody& body);

 private:
  struct Parser;  // CLI11's, in command_line.cpp

  Companion companion_;
  std::unique_ptr<Parser> parser_;
};

// The mistake's line, begun by the companion's name, an empty line and the
// usage text: "korvaxen-route: " + `mistake` + "\n\n" + usage.
// REQUIRES: `mistake` is one sentence with its full stop, no line end.
std::string usage_with_mistake(const Companion& companion, std::string_view mistake);
