#include "map/map_command.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "chart/neighbourhood.h"
#include "chart/route_finder.h"
#include "cli/ascii.h"
#include "cli/operands.h"
#include "dot_writer.h"
#include "map_graph.h"
#include "map_options.h"
#include "map_page.h"
#include "map_render.h"
#include "map_style.h"
#include "page_data.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "progress_ticker.h"

namespace {

std::string_view format_name(MapFormat format) {
  switch (format) {
    case MapFormat::svg:
      return "svg";
    case MapFormat::png:
      return "png";
    case MapFormat::pdf:
      return "pdf";
    case MapFormat::html:
      return "html";
    case MapFormat::dot:
      break;
  }
  return "dot";
}

// The graph to draw, or the line that says why there is none.
struct Described {
  MapGraph graph;
  std::string page_data;  // a page's data (page_data.h); empty for a picture
  std::string not_found;  // status 1's line; empty when there is a graph
};

// The graph of the map that `options` ask for of the captures at `paths`.
// The store is read, described and let go here: the drawing that follows
// needs only the graph, and a page its data too (`page`). Raises
// UsageError, CaptureError and std::bad_alloc (load_store).
Described describe(std::span<const std::string> paths, const MapOptions& options, bool page) {
  SectorStore store = load_store(paths);
  MapFocus focus;
  if (options.around) {
    // Its warps are where the part begins.
    if (store.find_sector(*options.around) == nullptr) {
      return {{}, "", "Sector " + std::to_string(*options.around) + " has never been displayed.\n"};
    }
    focus.centre = options.around;
  }
  if (options.route_from) {
    std::uint16_t from = *options.route_from;
    std::uint16_t to = *options.route_to;
    RouteSearch search = find_route(store, from, to, options.avoid.sectors(store));
    if (search.problem != RouteProblem::none) {
      return {{}, "", no_route_message(search.problem, from, to)};
    }
    focus.route = std::move(search.sectors);
  }
  if (focus.centre || !focus.route.empty()) {
    std::vector<std::uint16_t> seeds = focus.route;
    if (focus.centre) seeds.push_back(*focus.centre);
    focus.drawn = sectors_near(store, seeds, options.within);
    focus.within = options.within;
  }
  Described described{describe_map(store, focus), "", ""};
  if (page) described.page_data = page_data_json(store, described.graph);
  return described;
}

// The picture of `graph` in `format`, laid out and drawn in a child process;
// a failure of the child is the run's end: "Cannot lay out map", "Cannot
// draw map" for `path`, or std::bad_alloc for "Out of memory".
CommandRun draw_in_child(const MapGraph& graph, MapFormat format, const std::string& path,
                         std::string& bytes) {
  platform::ChildResult drawn =
      platform::run_in_child([&](std::FILE* messages, const platform::HandBack& hand_back) {
        hand_back(draw_map(graph, format_name(format), messages).bytes());
      });
  switch (drawn.outcome) {
    case platform::ChildResult::Outcome::DONE:
      bytes = std::move(drawn.bytes);
      return {};
    case platform::ChildResult::Outcome::OUT_OF_MEMORY:
      throw std::bad_alloc();
    case platform::ChildResult::Outcome::FAILED:
      // DrawError's what() names the step that failed.
      if (drawn.message == "lay out") {
        return {STATUS_FAILED, "", lay_out_map_message(path)};
      }
      break;
    case platform::ChildResult::Outcome::DIED:
    case platform::ChildResult::Outcome::NOT_STARTED:
      // A library that aborted or crashed, or no child: which step it was
      // cannot be told, and the drawing covers both.
      break;
  }
  return {STATUS_FAILED, "", draw_map_message(path)};
}

// The centres of `graph`'s sectors as the picture places them, laid out in
// a child process as draw_in_child draws, handed back as bytes; none in a
// build that cannot lay maps out, whose page lays itself out in the
// browser. A failure of the child is the run's end, as for draw_in_child.
CommandRun lay_out_in_child(const MapGraph& graph, const std::string& path,
                            std::vector<MapPoint>& centres) {
  if (!can_draw_pictures()) return {};
  platform::ChildResult laid_out =
      platform::run_in_child([&](std::FILE* messages, const platform::HandBack& hand_back) {
        std::vector<MapPoint> placed = lay_out_map(graph, messages);
        hand_back({reinterpret_cast<const char*>(placed.data()), placed.size() * sizeof(MapPoint)});
      });
  switch (laid_out.outcome) {
    case platform::ChildResult::Outcome::DONE:
      // The child is this program: the points come back as they lay there.
      centres.resize(laid_out.bytes.size() / sizeof(MapPoint));
      // An empty map has no centres, and no room to copy them into.
      if (!centres.empty()) {
        std::memcpy(centres.data(), laid_out.bytes.data(), centres.size() * sizeof(MapPoint));
      }
      if (centres.size() != graph.sectors.size()) break;
      return {};
    case platform::ChildResult::Outcome::OUT_OF_MEMORY:
      throw std::bad_alloc();
    case platform::ChildResult::Outcome::FAILED:
    case platform::ChildResult::Outcome::DIED:
    case platform::ChildResult::Outcome::NOT_STARTED:
      break;
  }
  return {STATUS_FAILED, "", lay_out_map_message(path)};
}

// The size from which writing a map's file tells its progress.
constexpr std::size_t LARGE_MAP_BYTES = std::size_t{32} << 20;

// Writes the map of `graph` into the file `path` in `format`; a page has
// `page_data` besides.
CommandRun write_map(const MapGraph& graph, const std::string& page_data, const std::string& path,
                     MapFormat format) {
  std::string bytes;
  if (format == MapFormat::dot) {
    bytes = render_dot(graph);
  } else if (format == MapFormat::html) {
    std::vector<MapPoint> centres;
    CommandRun failed = lay_out_in_child(graph, path, centres);
    if (failed.status != STATUS_DONE) return failed;
    bytes = page_html(map_heading(graph), page_data, centres);
  } else {
    CommandRun failed = draw_in_child(graph, format, path, bytes);
    if (failed.status != STATUS_DONE) return failed;
  }
  // Only now, with the whole map in hand, is its file opened: a layout that
  // fails or is stopped leaves a file of its name as it was, and no other
  // file behind. Like a report, the map replaces that file only once it is
  // written whole.
  std::optional<platform::OutputFile> file =
      platform::OutputFile::open(path, platform::OutputFile::Mode::BINARY);
  if (!file) return {STATUS_FAILED, "", output_file_message("open", path)};
  // A full universe's SVG picture is hundreds of megabytes, which take
  // about a second to write; a map of less than a tenth of that is written
  // well within one, without a ticker's thread.
  std::optional<ProgressTicker> writing;
  if (bytes.size() >= LARGE_MAP_BYTES) writing.emplace("writing " + path);
  // A write that failed is not committed: the new file goes, the old stays.
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) == bytes.size();
  if (!written || !file->commit()) {
    return {STATUS_FAILED, "", output_file_message("write", path)};
  }
  return {};
}

}  // namespace

std::string map_usage() {
  return AvoidOptions::usage(
      "Usage: korvaxen-map [--around N] [--route A B] [--within K]\n"
      "                    ",
      " <capture>... <map>\n",
      "  Draws the sectors and warps that the captures, the saved screen text of\n"
      "  a VOXTAN game, read in the order given as one game, show: all of them,\n"
      "  or those near sector N, or a route and the sectors near it, or both.\n"
      "  The ending of <map> chooses the format: .svg, .png or .pdf for a\n"
      "  picture with a legend, .html or .htm for a page to explore in a\n"
      "  browser (search, zoom, details, routes), .dot for the graph as DOT\n"
      "  text to draw with Graphviz's tools.\n"
      "\n"
      "  --around N       draw the sectors at most K warps from sector N, each\n"
      "                   warp counted whichever way it leads\n"
      "  --route A B      draw the route from A to B that korvaxen-route finds,\n"
      "                   highlighted, and the sectors at most K warps from it\n"
      "  --within K       K, from 1 to 50 (default 2)\n",
      "  --within needs --around or --route; --safe and --avoid need --route,\n"
      "  and the route avoids what they name. - reads a capture from the\n"
      "  standard input. -- ends the options.\n");
}

std::optional<MapFormat> map_format(std::string_view name) {
  constexpr std::pair<std::string_view, MapFormat> ENDINGS[] = {
      {".svg", MapFormat::svg},   {".png", MapFormat::png},  {".pdf", MapFormat::pdf},
      {".html", MapFormat::html}, {".htm", MapFormat::html}, {".dot", MapFormat::dot}};
  std::string lower = ascii_lower(name);
  for (auto [ending, format] : ENDINGS) {
    if (lower.ends_with(ending)) return format;
  }
  return std::nullopt;
}

CommandRun map_command(std::span<const char* const> args) {
  CommandLine line(MAP_PROGRAM);
  MapOptionWords words;
  words.declare(line);
  return line.run(args, [&](std::span<const std::string> operands) -> CommandRun {
    // Every operand before the map is a capture.
    require_operands(operands, 2, "a capture and a map");
    const std::string& path = operands.back();
    std::optional<MapFormat> format = map_format(path);
    if (!format)
      throw UsageError("\"" + path + "\" does not end in .svg, .png, .pdf, .html, .htm or .dot.");
    MapOptions options = read_map_options(words);
    bool page = *format == MapFormat::html;
    if (*format != MapFormat::dot && !page && !can_draw_pictures()) {
      // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + string.
      std::string message(MAP_PROGRAM.name);
      message += ": this build writes .html and .dot maps only, not .";
      message += format_name(*format);
      message +=
          ": name the map with .html to explore it in a browser, or with .dot and draw it "
          "with Graphviz's tools.\n";
      return {STATUS_USAGE_ERROR, "", message};
    }

    Described map = describe(operands.first(operands.size() - 1), options, page);
    if (!map.not_found.empty()) return {STATUS_NOT_FOUND, "", map.not_found};
    // The store is gone: the child that draws starts from the graph alone.
    platform::release_free_memory();
    return write_map(map.graph, map.page_data, path, *format);
  });
}
