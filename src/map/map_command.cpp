#include "map/map_command.h"

#include <cstdio>
#include <string>
#include <utility>

#include "cli/ascii.h"
#include "cli/operands.h"
#include "dot_writer.h"
#include "map_graph.h"
#include "map_render.h"
#include "platform/platform.h"

namespace {

std::string_view format_name(MapFormat format) {
  switch (format) {
    case MapFormat::svg:
      return "svg";
    case MapFormat::png:
      return "png";
    case MapFormat::pdf:
      return "pdf";
    case MapFormat::dot:
      break;
  }
  return "dot";
}

// Writes the map of `graph` into the file `path` in `format`.
CommandRun write_map(const MapGraph& graph, const std::string& path, MapFormat format) {
  // Opened before the drawing, which can take minutes: a map that cannot be
  // written is told at once. Like a report, the map replaces a file of its
  // name only once it is complete: a failed drawing leaves the old map as it
  // was.
  std::optional<platform::OutputFile> file =
      platform::OutputFile::open(path, platform::OutputFile::Mode::BINARY);
  if (!file) return {STATUS_FAILED, "", output_file_message("open", path)};
  std::string dot;
  std::optional<Picture> picture;
  std::string_view bytes;
  if (format == MapFormat::dot) {
    dot = render_dot(graph);
    bytes = dot;
  } else {
    try {
      picture.emplace(draw_map(graph, format_name(format)));
    } catch (const DrawError& failure) {
      // "Cannot lay out map", "Cannot draw map".
      return {STATUS_FAILED, "", file_failure_message(std::string(failure.what()) + " map", path)};
    }
    bytes = picture->bytes();
  }
  // A write that failed is not committed: the new file goes, the old stays.
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) == bytes.size();
  if (!written || !file->commit()) {
    return {STATUS_FAILED, "", output_file_message("write", path)};
  }
  return {};
}

}  // namespace

std::optional<MapFormat> map_format(std::string_view name) {
  constexpr std::pair<std::string_view, MapFormat> ENDINGS[] = {{".svg", MapFormat::svg},
                                                                {".png", MapFormat::png},
                                                                {".pdf", MapFormat::pdf},
                                                                {".dot", MapFormat::dot}};
  std::string lower = ascii_lower(name);
  for (auto [ending, format] : ENDINGS) {
    if (lower.ends_with(ending)) return format;
  }
  return std::nullopt;
}

CommandRun map_command(std::span<const char* const> args) {
  CommandLine line(MAP_PROGRAM);
  return line.run(args, [](std::span<const std::string> operands) -> CommandRun {
    require_operands(operands, 2, "a capture and a map");
    const std::string& path = operands[1];
    std::optional<MapFormat> format = map_format(path);
    if (!format) throw UsageError("\"" + path + "\" does not end in .svg, .png, .pdf or .dot.");
    if (*format != MapFormat::dot && !can_draw_pictures()) {
      // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + string.
      std::string message(MAP_PROGRAM.name);
      message += ": this build writes .dot maps only, not .";
      message += format_name(*format);
      message += ": name the map with .dot and draw it with Graphviz's tools.\n";
      return {STATUS_USAGE_ERROR, "", message};
    }

    SectorStore store = load_store(operands[0]);
    return write_map(describe_map(store), path, *format);
  });
}
