/*
 * Turns the collected option words into MapOptions, or throws UsageError at the first mistake:
 * repeats first, then bad values, then options lacking the one they depend on.
 */
#include "map_options.h"

#include <string_view>

#include "cli/command_run.h"
#include "cli/operands.h"

namespace {

// Repeats of an option gather in one list, so --route, at two values each time, passes with 2 and
// throws with 4.
void given_once(std::string_view option, const std::vector<std::string>& values,
                std::size_t per_time) {
  if (values.size() > per_time) {
    throw UsageError("option " + std::string(option) + " is given more than once.");
  }
}

// The number `text` spells, from 1 to `most`. Raises UsageError naming
// `option`.
std::uint16_t number_given(std::string_view option, const std::string& text,
                           std::uint16_t most = 65535) {
  std::optional<std::uint16_t> number = parse_sector_number(text);
  // For --within, "51" parses as a number but exceeds 50 and falls through to the error.
  if (number && *number <= most) return *number;
  std::string mistake(option);
  mistake += " is given \"" + text + "\", which is not a whole number from 1 to ";
  mistake += std::to_string(most) + ".";
  throw UsageError(mistake);
}

}  // namespace

MapOptions read_map_options(const MapOptionWords& words) {
  given_once("--around", words.around, 1);
  given_once("--route", words.route, 2);
  given_once("--within", words.within, 1);
  MapOptions options;
  if (!words.around.empty()) options.around = number_given("--around", words.around[0]);
  if (!words.route.empty()) {
    options.route_from = number_given("--route", words.route[0]);
    // Relies on --route's values coming in pairs: a list that is not empty has a second one.
    options.route_to = number_given("--route", words.route[1]);
  }
  if (!words.within.empty())
    options.within = number_given("--within", words.within[0], MOST_WITHIN);
  options.avoid = sector_lists("--avoid", words.avoid);
  options.safe = words.safe;

  bool part = options.around || options.route_from;
  // Tests the words because options.within holds its default of 2 when the option is absent.
  if (!words.within.empty() && !part) {
    throw UsageError("option --within needs --around or --route.");
  }
  if (!options.route_from) {
    if (options.safe) throw UsageError("option --safe needs --route.");
    if (!words.avoid.empty()) throw UsageError("option --avoid needs --route.");
  }
  return options;
}
