#include "find/find_command.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/hideouts.h"
#include "chart/ties.h"
#include "chart/warp_search.h"
#include "cli/avoid_options.h"
#include "cli/command_line.h"
#include "cli/operands.h"
#include "find_text.h"
#include "questions.h"
#include "trade_pattern.h"

namespace {

enum class Question { port, pairs, unexplored, deadends, bubbles, backdoors };

// A question as it is asked: its word, and the words that follow it.
struct QuestionWords {
  std::string_view word;
  Question question;
  std::size_t follow;            // how many words follow it
  std::string_view followed_by;  // what they are, for the mistake of too many or too few
};

constexpr std::array<QuestionWords, 6> QUESTIONS = {{
    {"port", Question::port, 2, "its trade letters and a sector number"},
    {"pairs", Question::pairs, 1, "a sector number"},
    {"unexplored", Question::unexplored, 1, "a sector number"},
    {"deadends", Question::deadends, 1, "a sector number"},
    {"bubbles", Question::bubbles, 1, "a sector number"},
    {"backdoors", Question::backdoors, 1, "a sector number"},
}};

const QuestionWords* question_named(std::string_view word) {
  auto found = std::ranges::find(QUESTIONS, word, &QuestionWords::word);
  return found == QUESTIONS.end() ? nullptr : &*found;
}

constexpr std::uint32_t DEFAULT_MOST = 25;

// What the options ask for besides the sectors to avoid, as the shell read
// them: given once, each a number in its range.
struct Limits {
  std::vector<std::uint32_t> most;    // --max: none or one
  std::vector<std::uint32_t> within;  // --within: none or one
};

// The operands after the options: the captures, the question, the letters
// of `port`, the sector to start from.
struct Asked {
  std::span<const std::string> captures;
  Question question = Question::port;
  std::string letters;  // as given
  TradePattern pattern{};
  std::uint16_t from = 0;
  std::uint32_t most = DEFAULT_MOST;
  std::optional<std::uint32_t> within;
};

// Reads the operands in the order a reader meets them, so that the first
// mistake is the one named. The question is the first word after the first
// capture that names one; every word before it is a capture. Raises
// UsageError.
Asked read_operands(std::span<const std::string> operands, const Limits& limits) {
  auto is_question = [](std::string_view word) { return question_named(word) != nullptr; };
  auto at =
      operands.empty() ? operands.end() : std::ranges::find_if(operands.subspan(1), is_question);
  if (at == operands.end()) {
    if (operands.size() < 3) {
      throw UsageError(
          "at least 3 arguments are needed, a capture, a question and a sector number; " +
          std::to_string(operands.size()) + " given.");
    }
    // Where the question of all but one stands.
    throw UsageError("<question> is \"" + operands[operands.size() - 2] +
                     "\", which is not port, pairs, unexplored, deadends, bubbles or backdoors.");
  }
  const QuestionWords& asked_words = *question_named(*at);
  Asked asked;
  asked.captures = operands.first(static_cast<std::size_t>(at - operands.begin()));
  asked.question = asked_words.question;
  if (!limits.most.empty()) {
    if (asked.question != Question::bubbles) {
      throw UsageError("option --max needs the question bubbles.");
    }
    asked.most = limits.most[0];
  }
  if (!limits.within.empty()) asked.within = limits.within[0];

  std::span<const std::string> words(at + 1, operands.end());
  if (words.size() != asked_words.follow) {
    std::string mistake(asked_words.word);
    mistake += " needs " + std::to_string(asked_words.follow);
    mistake += asked_words.follow == 1 ? " argument after it, " : " arguments after it, ";
    mistake += asked_words.followed_by;
    mistake += "; " + std::to_string(words.size()) + " given.";
    throw UsageError(mistake);
  }
  if (asked.question == Question::port) {
    std::optional<TradePattern> pattern = trade_pattern(words[0]);
    if (!pattern) {
      throw UsageError("<letters> is \"" + words[0] +
                       "\", which is not three letters, each B, S or x.");
    }
    asked.letters = words[0];
    asked.pattern = *pattern;
  }
  asked.from =
      sector_operand(asked.question == Question::backdoors ? "<sector>" : "<from>", words.back());
  return asked;
}

// The sectors of `numbers` at most `within` warps away, in their order.
std::vector<std::uint16_t> near_enough(std::vector<std::uint16_t> numbers, const WarpReach& reach,
                                       std::optional<std::uint32_t> within) {
  if (within) std::erase_if(numbers, [&](auto n) { return reach.distance(n) > *within; });
  return numbers;
}

// The lines of the back doors of `asked.from`: those that a route from it
// reaches nearest first, then those it does not.
std::string back_door_lines(const SectorStore& store, const WarpReach& reach, const Asked& asked) {
  std::vector<std::uint16_t> reached;
  std::vector<std::uint16_t> unreached;
  for (std::uint16_t number : back_doors(store, asked.from)) {
    (reach.reaches(number) ? reached : unreached).push_back(number);
  }
  std::string lines =
      found_lines(store, reach, near_enough(reach.nearest_first(reached), reach, asked.within));
  // Without a route, no distance is within any reach.
  if (!asked.within) {
    for (std::uint16_t number : unreached) {
      append_unreached_line(lines, number, store.find_sector(number));
    }
  }
  return lines;
}

// The lines of what `asked` finds from the start of `reach`, or "" when it
// finds nothing.
std::string answer(const SectorStore& store, const WarpReach& reach, const Asked& asked) {
  std::string lines;
  auto near = [&](std::uint32_t distance) { return !asked.within || distance <= *asked.within; };
  switch (asked.question) {
    case Question::port:
      return found_lines(
          store, reach,
          near_enough(ports_trading(store, reach, asked.pattern), reach, asked.within));
    case Question::pairs:
      for (const TradePair& pair : trade_pairs(store, reach)) {
        if (near(reach.distance(pair.near)))
          append_pair_line(lines, reach.distance(pair.near), pair);
      }
      break;
    case Question::unexplored:
      for (std::uint16_t number :
           near_enough(unexplored_sectors(store, reach), reach, asked.within)) {
        append_found_line(lines, reach.distance(number), number, nullptr);
      }
      break;
    case Question::deadends:
      return found_lines(store, reach, near_enough(dead_ends(store, reach), reach, asked.within));
    case Question::bubbles:
      for (const Bubble& bubble : bubbles(store, reach, asked.most)) {
        if (near(reach.distance(bubble.gate))) {
          append_bubble_line(lines, reach.distance(bubble.gate), bubble);
        }
      }
      break;
    case Question::backdoors:
      return back_door_lines(store, reach, asked);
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
      return no_unexplored_message(asked.from);
    case Question::deadends:
      return no_dead_end_message(asked.from);
    case Question::bubbles:
      return no_bubble_message(asked.most, asked.from);
    case Question::backdoors:
      break;
  }
  return no_back_door_message(asked.from);
}

}  // namespace

CommandRun find_command(std::span<const char* const> args) {
  CommandLine line(FIND_PROGRAM);
  Limits limits;
  line.numbers("--max", limits.most, {2, 65535});
  line.numbers("--within", limits.within, {0, 65535});
  AvoidOptions avoid;
  avoid.declare(line);
  return line.run(args, [&](std::span<const std::string> operands) -> CommandRun {
    Asked asked = read_operands(operands, limits);

    SectorStore store = load_store(asked.captures);
    // Its warps are where every search begins; the back doors of a sector
    // are told by its warps too.
    const SectorNode* from = store.find_sector(asked.from);
    if (from == nullptr || (asked.question == Question::backdoors && !warps_known(from))) {
      return {STATUS_NOT_FOUND, "", never_displayed_message(asked.from)};
    }
    WarpReach reach = search_warps(store, asked.from, avoid.sectors(store));
    std::string lines = answer(store, reach, asked);
    if (lines.empty()) return {STATUS_NOT_FOUND, "", nothing_found_message(asked)};
    return {STATUS_DONE, lines, ""};
  });
}
