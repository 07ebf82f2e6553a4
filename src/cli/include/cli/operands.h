// The words of a companion's command line that name sectors and numbers,
// and the count of its operands. Each raises UsageError with the mistake's
// sentence, which CommandLine::run prints with the usage text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The whole number that `text` spells, from `least` to `most`: one or more
// decimal digits, leading zeros allowed. Nothing for anything else: a sign,
// a blank, an empty text, a number out of the range.
std::optional<std::uint32_t> parse_whole_number(std::string_view text, std::uint32_t least,
                                                std::uint32_t most);

// The sector number that `text` spells: a whole number from 1 to 65535
// (the warp tree writes 7 as 007).
std::optional<std::uint16_t> parse_sector_number(std::string_view text);

// The sector number of the operand `which` ("<from>"), given as `text`.
// Raises UsageError: `<from> is "x", which is not a whole number from 1 to
// 65535.`
std::uint16_t sector_operand(std::string_view which, std::string_view text);

// The value of the option `option` ("--within") given as `text`, a whole
// number from `least` to `most`. Raises UsageError: `--within is given "x",
// which is not a whole number from 1 to 50.`
std::uint32_t number_value(std::string_view option, std::string_view text, std::uint32_t least,
                           std::uint32_t most);

// The sector numbers that the values of the option `option` ("--avoid")
// name, each value one number or several joined by commas ("5,6"), in the
// order given. Raises UsageError naming the first piece that is not a number:
// `--avoid is given "x", which is not a whole number from 1 to 65535.`
std::vector<std::uint16_t> sector_lists(std::string_view option,
                                        std::span<const std::string> values);

// Raises UsageError unless `operands` holds at least `count` words: `at
// least 3 arguments are needed, a capture and two sector numbers; 2 given.`,
// where `needed` is what follows the comma ("a capture and two sector
// numbers").
void require_operands(std::span<const std::string> operands, std::size_t count,
                      std::string_view needed);
