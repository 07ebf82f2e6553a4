/*
 * Turns words of the command line into checked numbers, or into a UsageError that quotes the word.
 * The parse functions report failure as an empty optional; sector_operand and number_value turn
 * that into the mistake's sentence, and sector_lists passes each piece of a list through
 * number_value.
 */
#include "cli/operands.h"

#include "cli/command_run.h"

namespace {

// `named` brings its own verb, "<from> is" or "--avoid is given", so that one sentence serves
// operands and options.
std::string not_a_number(std::string_view named, std::string_view text, std::uint32_t least,
                         std::uint32_t most) {
  std::string mistake(named);
  mistake += " \"";
  mistake += text;
  mistake += "\", which is not a whole number from " + std::to_string(least) + " to " +
             std::to_string(most) + ".";
  return mistake;
}

}  // namespace

std::optional<std::uint32_t> parse_whole_number(std::string_view text, std::uint32_t least,
                                                std::uint32_t most) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked at every digit, so the value is at most `most` before the next multiplication and 64
    // bits cannot overflow, however long the text. Leading zeros keep it at 0 and pass.
    if (value > most) return std::nullopt;
  }
  // Only the whole text can be too small: with least 10, the 1 of "12" is not yet a mistake.
  if (value < least) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint16_t> parse_sector_number(std::string_view text) {
  std::optional<std::uint32_t> number = parse_whole_number(text, 1, 65535);
  if (!number) return std::nullopt;
  return static_cast<std::uint16_t>(*number);
}

std::uint16_t sector_operand(std::string_view which, std::string_view text) {
  std::optional<std::uint16_t> number = parse_sector_number(text);
  if (!number) throw UsageError(not_a_number(std::string(which) + " is", text, 1, 65535));
  return *number;
}

std::uint32_t number_value(std::string_view option, std::string_view text, std::uint32_t least,
                           std::uint32_t most) {
  std::optional<std::uint32_t> number = parse_whole_number(text, least, most);
  if (!number) throw UsageError(not_a_number(std::string(option) + " is given", text, least, most));
  return *number;
}

std::vector<std::uint16_t> sector_lists(std::string_view option,
                                        std::span<const std::string> values) {
  std::vector<std::uint16_t> numbers;
  for (std::string_view value : values) {
    // Every piece between commas, the empty ones too: "5,,6" has a mistake.
    for (std::size_t start = 0;;) {
      std::size_t comma = value.find(',', start);
      // Without a further comma the length is npos less start, which substr cuts to the rest of
      // the value.
      std::string_view piece = value.substr(start, comma - start);
      numbers.push_back(static_cast<std::uint16_t>(number_value(option, piece, 1, 65535)));
      if (comma == std::string_view::npos) break;
      // After a final comma start equals the size, so "5," yields "5" and then an empty piece,
      // which number_value refuses.
      start = comma + 1;
    }
  }
  return numbers;
}

void require_operands(std::span<const std::string> operands, std::size_t count,
                      std::string_view needed) {
  // Extra operands pass; only too few are a mistake here.
  if (operands.size() >= count) return;
  std::string mistake = "at least " + std::to_string(count) + " arguments are needed, ";
  mistake += needed;
  mistake += "; " + std::to_string(operands.size()) + " given.";
  throw UsageError(mistake);
}
