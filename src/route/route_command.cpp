/*
 * Declares the options first, then lets the command line run a callback that takes the operands
 * through store and search to a single CommandRun, holding either the route's text or a message.
 */
#include "route/route_command.h"

#include <string>
#include <vector>

#include "chart/route_finder.h"
#include "cli/avoid_options.h"
#include "cli/command_line.h"
#include "cli/operands.h"
#include "route_text.h"

CommandRun route_command(std::span<const char* const> args) {
  CommandLine line(ROUTE_PROGRAM);
  bool as_line = false;
  line.flag("--line", as_line);
  AvoidOptions avoid;
  avoid.declare(line);
  return line.run(args, [&](std::span<const std::string> operands) -> CommandRun {
    // Every operand before the two sector numbers is a capture.
    require_operands(operands, 3, "a capture and two sector numbers");
    // Counted from the end because the number of captures varies: for "a b 12 400", operands[2] is
    // "12" and first(2) below gives the captures. The count check must come first, as size() - 2
    // would wrap around below two operands.
    std::uint16_t from = sector_operand("<from>", operands[operands.size() - 2]);
    std::uint16_t to = sector_operand("<to>", operands.back());

    SectorStore store = load_store(operands.first(operands.size() - 2));
    // The avoided sectors are worked out from the loaded store, so this must follow load_store().
    RouteSearch search = find_route(store, from, to, avoid.sectors(store));
    if (search.problem != RouteProblem::none) {
      return {STATUS_NOT_FOUND, "", no_route_message(search.problem, from, to)};
    }
    std::string text =
        as_line ? route_line(store, search.sectors) : route_lines(store, search.sectors);
    return {STATUS_DONE, text, ""};
  });
}
