#include "map/map_command.h"

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "capture/capture_reader.h"
#include "dot_writer.h"
#include "map_graph.h"
#include "map_render.h"
#include "platform/platform.h"
#include "store/sector_store.h"

namespace {

// A failure of the map file, in the words korvaxen uses for its report.
std::string failure_message(std::string_view what, std::string_view path) {
  std::string message = "\n\nERROR - Cannot ";
  message += what;
  message += " \"";
  message += path;
  message += "\"!\n\n";
  return message;
}

std::string usage_with_mistake(std::string_view mistake) {
  std::string text = "korvaxen-map: ";
  text += mistake;
  text += "\n\n";
  text += MAP_USAGE;
  return text;
}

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

bool ends_with_folded(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  name.remove_prefix(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<MapFormat> map_format(std::string_view name) {
  constexpr std::pair<std::string_view, MapFormat> ENDINGS[] = {{".svg", MapFormat::svg},
                                                                {".png", MapFormat::png},
                                                                {".pdf", MapFormat::pdf},
                                                                {".dot", MapFormat::dot}};
  for (auto [ending, format] : ENDINGS) {
    if (ends_with_folded(name, ending)) return format;
  }
  return std::nullopt;
}

MapRun map_command(std::span<const char* const> args) {
  if (args.size() != 3) {
    std::size_t given = args.empty() ? 0 : args.size() - 1;
    return {MAP_USAGE_ERROR, usage_with_mistake("2 arguments are needed, a capture and a map; " +
                                                std::to_string(given) + " given.")};
  }
  std::string path = args[2];
  std::optional<MapFormat> format = map_format(path);
  if (!format) {
    return {MAP_USAGE_ERROR,
            usage_with_mistake("\"" + path + "\" does not end in .svg, .png, .pdf or .dot.")};
  }
  if (*format != MapFormat::dot && !can_draw_pictures()) {
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "." + string.
    std::string message = "korvaxen-map: this build writes .dot maps only, not .";
    message += format_name(*format);
    message += ": name the map with .dot and draw it with Graphviz's tools.\n";
    return {MAP_USAGE_ERROR, message};
  }

  try {
    SectorStore store;
    scan_capture(store, args[1]);
    store.sort_sectors();
    MapGraph graph = describe_map(store);

    // Opened before the drawing, which can take minutes: a map that cannot be
    // written is told at once. Like a report, the map replaces a file of its
    // name only once it is complete (platform::OutputFile): a failed drawing
    // leaves the old map as it was.
    std::optional<platform::OutputFile> file =
        platform::OutputFile::open(path, platform::OutputFile::Mode::BINARY);
    if (!file) return {MAP_FAILED, failure_message("open output file", path)};
    std::string dot;
    std::optional<Picture> picture;
    std::string_view bytes;
    if (*format == MapFormat::dot) {
      dot = render_dot(graph);
      bytes = dot;
    } else {
      try {
        picture.emplace(draw_map(graph, format_name(*format)));
      } catch (const DrawError& failure) {
        return {MAP_FAILED, failure_message(std::string(failure.what()) + " map", path)};
      }
      bytes = picture->bytes();
    }
    // A write that failed is not committed: the new file goes, the old stays.
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file->stream()) == bytes.size();
    if (!written || !file->commit()) {
      return {MAP_FAILED, failure_message("write output file", path)};
    }
    return {MAP_WRITTEN, ""};
  } catch (const CaptureError& failure) {
    return {MAP_FAILED, failure.what()};
  } catch (const std::bad_alloc&) {
    return {MAP_FAILED, "\nOut of memory\n"};
  }
}

int run_map(std::span<const char* const> args) {
  MapRun run = map_command(args);
  // Only messages go there, each with its own status: a message that cannot
  // be printed leaves the status to tell.
  std::fwrite(run.output.data(), 1, run.output.size(), stdout);
  std::fflush(stdout);
  return run.status;
}
