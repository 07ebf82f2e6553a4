// A companion's command line, and its run: the options and operands in, the
// results or one failure's message out.
//
// Every companion is its `main`, its command and a line in the build. The
// command declares its options on a CommandLine and hands run() the body
// that does the work; the shell does the rest alike for all:
//
//   CommandRun route_command(std::span<const char* const> args) {
//     CommandLine line(ROUTE_PROGRAM);
//     AvoidOptions avoid;
//     avoid.declare(line);
//     return line.run(args, [&](std::span<const std::string> operands) { ... });
//   }
//   int main(int argc, char** argv) { return companion_main(argc, argv, route_command); }
//
// The command line follows the Unix habits: options and operands in any
// order; `--` ends the options, so every word after it is an operand (a
// capture named "-x.cap", say); `--name=value` and `--name value` alike;
// `--help` prints the usage text, `--version` the version, both on the
// standard output with status 0, wherever an option may stand. Mistakes, each
// told as the program's name, the mistake, an empty line and the usage text
// on the standard error, status 2, the first one found in this order: an
// option that is not declared, a value option without its value, a flag
// given a value; then, option by option in the order they were declared, an
// option given more than once (only those declared to repeat may be), and a
// value that is not what the option takes; only then the body's own, about
// the operands. So `--avoid week.cap 1 2`, where --avoid lacks its number,
// names --avoid and the word it took, not the operands it left short.
#pragma once

#include <cstdint>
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
  std::string (*usage)();  // the usage text, whole lines
};

// The work of a companion once its options are read: takes the operands, in
// the order given, and returns what to print. May raise UsageError for a
// wrong operand, CaptureError and std::bad_alloc (load_store).
using CommandBody = std::function<CommandRun(std::span<const std::string> operands)>;

// The whole numbers a number option takes: from `least` to `most`.
struct NumberRange {
  std::uint32_t least = 1;
  std::uint32_t most = 65535;
};

class CommandLine {
 public:
  explicit CommandLine(const Companion& companion);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  ~CommandLine();

  // The lines of --help and --version, which every companion's command line
  // answers, for the usage texts.
  static constexpr std::string_view OPTION_LINES =
      "  --help           show this text\n"
      "  --version        show the version\n";

  // Whether an option may be given more than once.
  enum class Repeat { ONCE, MANY };

  // Declares the flag `name` ("--safe"), which may be given once: `given`
  // becomes true when it is given. REQUIRES: run() was not called yet;
  // `given` outlives the run.
  void flag(const std::string& name, bool& given);

  // Declares the option `name`, which takes `count` words each time it is
  // given (the first may follow an `=`): `values` gets every word, in the
  // order given. A value is the next word whatever it looks like, as getopt
  // takes it ("--avoid --safe" gives --avoid the value "--safe").
  // REQUIRES: as for flag(); `count` >= 1.
  void option(const std::string& name, std::vector<std::string>& values, int count = 1,
              Repeat repeat = Repeat::ONCE);

  // Declares the option `name` ("--within"), which takes `count` whole
  // numbers in `range` each time it is given, and may be given once:
  // `numbers` gets them in the order given. A word that is not one is the
  // mistake `--within is given "x", which is not a whole number from 1 to
  // 50.` REQUIRES: as for option().
  void numbers(const std::string& name, std::vector<std::uint32_t>& numbers, NumberRange range,
               int count = 1);

  // Declares the option `name` ("--avoid"), whose each value is a sector
  // number or several joined by commas, and which may be given again:
  // `numbers` gets every number, in the order given (sector_lists in
  // cli/operands.h tells the mistakes). REQUIRES: as for flag().
  void sector_lists(const std::string& name, std::vector<std::uint16_t>& numbers);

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
