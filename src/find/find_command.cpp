#include "find/find_command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chart/warp_search.h"
#include "cli/avoid_options.h"
#include "cli/command_line.h"
#include "cli/operands.h"
#include "find_text.h"
#include "questions.h"
#include "trade_pattern.h"

namespace {

enum class Question { port, pairs, unexplored };

// The operands after the options: the capture, the question, the letters
// of `port`, the sector to start from.
struct Asked {
  Question question = Question::port;
  std::string letters;  // as given
  TradePattern pattern{};
  std::uint16_t from = 0;
};

// Reads the operands in the order a reader meets them, so that the first
// mistake is the one named. Raises UsageError.
Asked read_operands(std::span<const std::string> operands) {
  if (operands.size() < 2) {
    throw UsageError(
        "at least 3 arguments are needed, a capture, a question and a sector number; " +
        std::to_string(operands.size()) + " given.");
  }
  Asked asked;
  const std::string& word = operands[1];
  if (word == "port") {
    require_operands(operands, 4, "a capture, port, its trade letters and a sector number");
    std::optional<TradePattern> pattern = trade_pattern(operands[2]);
    if (!pattern) {
      throw UsageError("<letters> is \"" + operands[2] +
                       "\", which is not three letters, each B, S or x.");
    }
    asked.letters = operands[2];
    asked.pattern = *pattern;
  } else if (word == "pairs" || word == "unexplored") {
    require_operands(operands, 3, "a capture, " + word + " and a sector number");
    asked.question = word == "pairs" ? Question::pairs : Question::unexplored;
  } else {
    throw UsageError("<question> is \"" + word + "\", which is not port, pairs or unexplored.");
  }
  asked.from = sector_operand("<from>", operands.back());
  return asked;
}

// The lines of what `asked` finds from the start of `reach`, or "" when it
// finds nothing.
std::string answer(const SectorStore& store, const WarpReach& reach, const Asked& asked) {
  std::string lines;
  switch (asked.question) {
    case Question::port:
      lines = found_lines(store, reach, ports_trading(store, reach, asked.pattern));
      break;
    case Question::pairs:
      for (const TradePair& pair : trade_pairs(store, reach)) {
        append_pair_line(lines, reach.distance(pair.near), pair);
      }
      break;
    case Question::unexplored:
      for (std::uint16_t number : unexplored_sectors(store, reach)) {
        append_found_line(lines, reach.distance(number), number, nullptr);
      }
      break;
  }
  return lines;
}

std::string nothing_found_message(const Asked& asked) {
  switch (asked.question) {
    case Question::port:
      return no_port_message(asked.letters, asked.from);
    case Question::pairs:
      return no_pair_message(asked.from);
    case Question::unexplored:
      break;
  }
  return no_unexplored_message(asked.from);
}

}  // namespace

CommandRun find_command(std::span<const char* const> args) {
  CommandLine line(FIND_PROGRAM);
  AvoidOptions avoid;
  avoid.declare(line);
  return line.run(args, [&](std::span<const std::string> operands) -> CommandRun {
    Asked asked = read_operands(operands);

    SectorStore store = load_store(operands[0]);
    // Its warps are where every search begins.
    if (store.find_sector(asked.from) == nullptr) {
      return {STATUS_NOT_FOUND, "", never_displayed_message(asked.from)};
    }
    WarpReach reach = search_warps(store, asked.from, avoid.sectors(store));
    std::string lines = answer(store, reach, asked);
    if (lines.empty()) return {STATUS_NOT_FOUND, "", nothing_found_message(asked)};
    return {STATUS_DONE, lines, ""};
  });
}
