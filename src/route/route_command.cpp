/*
 * Turns a command line into a CommandRun: the options and operands become the limits and ends of a
 * route search, whose outcome picks the status and text. The sector numbers are converted before
 * the capture is loaded.
 */
#include "route/route_command.h"

#include <string>
#include <vector>

#include "chart/danger.h"
#include "chart/route_finder.h"
#include "cli/command_line.h"
#include "cli/operands.h"
#include "route_text.h"

CommandRun route_command(std::span<const char* const> args) {
  CommandLine line(ROUTE_PROGRAM);
  bool safe = false;
  std::vector<std::string> avoid;
  line.flag("--safe", safe);
  line.option("--avoid", avoid);
  // The body reads `safe` and `avoid` by reference, so it sees what was stored in them after they
  // were registered above.
  return line.run(args, [&](std::span<const std::string> operands) -> CommandRun {
    require_operands(operands, 3, "a capture and two sector numbers");
    std::uint16_t from = sector_operand("<from>", operands[1]);
    std::uint16_t to = sector_operand("<to>", operands[2]);
    std::vector<std::uint16_t> named = sector_lists("--avoid", avoid);

    SectorStore store = load_store(operands[0]);
    RouteSearch search = find_route(store, from, to, sectors_to_avoid(store, named, safe));
    if (search.problem != RouteProblem::none) {
      return {STATUS_NOT_FOUND, "", no_route_message(search.problem, from, to)};
    }
    return {STATUS_DONE, route_lines(store, search.sectors), ""};
  });
}
