#include "route/route_command.h"

#include <cstdio>
#include <new>

#include "capture/capture_reader.h"
#include "route_finder.h"
#include "route_text.h"
#include "store/sector_store.h"

std::optional<std::uint16_t> parse_sector_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

RouteRun route_command(std::span<const char* const> args) {
  if (args.size() != 4) {
    std::size_t given = args.empty() ? 0 : args.size() - 1;
    return {ROUTE_USAGE_ERROR, usage_with_mistake(wrong_count_mistake(given))};
  }
  std::optional<std::uint16_t> from = parse_sector_number(args[2]);
  if (!from) return {ROUTE_USAGE_ERROR, usage_with_mistake(bad_number_mistake("<from>", args[2]))};
  std::optional<std::uint16_t> to = parse_sector_number(args[3]);
  if (!to) return {ROUTE_USAGE_ERROR, usage_with_mistake(bad_number_mistake("<to>", args[3]))};

  try {
    SectorStore store;
    scan_capture(store, args[1]);
    RouteSearch search = find_route(store, *from, *to);
    if (search.problem != RouteProblem::none) {
      return {ROUTE_NOT_FOUND, no_route_message(search.problem, *from, *to)};
    }
    return {ROUTE_FOUND, route_lines(search.sectors)};
  } catch (const CaptureError& failure) {
    return {ROUTE_FAILED, failure.what()};
  } catch (const std::bad_alloc&) {
    return {ROUTE_FAILED, "\nOut of memory\n"};
  }
}

int run_route(std::span<const char* const> args) {
  RouteRun run = route_command(args);
  bool written = std::fwrite(run.output.data(), 1, run.output.size(), stdout) == run.output.size();
  if (std::fflush(stdout) != 0 || !written) {
    // Said where the output was going, as korvaxen does when its report to
    // the console fails; the status is what tells a script.
    std::fputs("\n\nERROR - Cannot write output file \"con\"!\n\n", stdout);
    std::fflush(stdout);
    return ROUTE_FAILED;
  }
  return run.status;
}
