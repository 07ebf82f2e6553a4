#include "report/report_writer.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/messages.h"
#include "platform/platform.h"
#include "report_format.h"
#include "warp_tree.h"

static_assert(SEPARATOR.size() == 78, "an empty line, 75 hyphens, an empty line");

// About what a sector's record adds to a report: its details block, its
// lines in the lists and the tree. Only the size of the report's buffers
// depends on it.
constexpr std::size_t TYPICAL_RECORD_BYTES = 512;

namespace {

// The ship lines of a sector: the filled slots up to the first empty one.
template <class Visit>
void for_each_ship(const SectorNode& node, Visit visit) {
  for (const Text& ship : node.ships) {
    if (ship.is_null()) break;
    visit(ship.view());
  }
}

// "Sector: %u - %s\n" for every sector whose `field` is present.
void write_text_list(const SectorStore& store, ReportStream& out, std::string_view heading,
                     Text SectorNode::*field) {
  out.write(heading);
  for (const SectorNode& node : store.sectors()) {
    const Text& text = node.*field;
    if (text.is_null()) continue;
    out.write("Sector: ");
    out.write_number(node.number);
    out.write(" - ");
    out.write(text.view());
    out.put('\n');
  }
  out.write(SEPARATOR);
}

void write_labelled(ReportStream& out, std::string_view label, const Text& text) {
  if (text.is_null()) return;
  out.write(label);
  out.write(text.view());
  out.put('\n');
}

}  // namespace

bool is_console_name(std::string_view path) {
  if (path.size() != 3) return false;
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return lower(path[0]) == 'c' && lower(path[1]) == 'o' && lower(path[2]) == 'n';
}

void write_planet_list(const SectorStore& store, ReportStream& out) {
  write_text_list(store, out, PLANET_LIST_HEADING, &SectorNode::planet);
}

void write_fighter_list(const SectorStore& store, ReportStream& out) {
  write_text_list(store, out, FIGHTER_LIST_HEADING, &SectorNode::fighters);
}

void write_ship_list(const SectorStore& store, ReportStream& out) {
  out.write(SHIP_LIST_HEADING);
  for (const SectorNode& node : store.sectors()) {
    if (node.ships[0].is_null()) continue;
    out.write("Sector: ");
    out.write_number(node.number);
    out.write(" ...\n");
    for_each_ship(node, [&](std::string_view ship) {
      out.write(ship);
      out.put('\n');
    });
    out.put('\n');
  }
  out.write(SEPARATOR);
}

void write_sector_details(const SectorStore& store, ReportStream& out) {
  for (const SectorNode& node : store.sectors()) {
    out.write(SEPARATOR);
    out.write("Sector: ");
    out.write_number(node.number);
    out.put('\n');
    write_labelled(out, "Port: ", node.port);
    write_labelled(out, "Planet: ", node.planet);
    write_labelled(out, "Fighters in sector: ", node.fighters);
    if (!node.ships[0].is_null()) {
      out.write("Other Ships:\n");
      for_each_ship(node, [&](std::string_view ship) {
        out.write(ship);
        out.put('\n');
      });
    }
    if (node.mined != 0) out.write(MINED_LINE);
    if (node.warps_head == nullptr) {
      out.write("Warps: Dead End\n");
      continue;
    }
    out.write("Warps lead to: ");
    for (const WarpLink* link = node.warps_head; link != nullptr; link = link->next) {
      if (link != node.warps_head) out.write(", ");
      out.write_number(link->target_number);
    }
    out.put('\n');
  }
  out.write(SEPARATOR);
}

void write_page_break(ReportStream& out) { out.write(PAGE_BREAK); }

namespace {

// The report's five sections, with the tree drawn by `tree`.
void write_sections(const SectorStore& store, ReportStream& out, WarpTree& tree,
                    const TreeGlyphs& glyphs) {
  write_planet_list(store, out);
  write_page_break(out);
  write_ship_list(store, out);
  write_page_break(out);
  write_fighter_list(store, out);
  write_page_break(out);
  write_sector_details(store, out);
  write_page_break(out);
  tree.draw(out, store.sector_head(), glyphs);
}

}  // namespace

void write_report_sections(const SectorStore& store, ReportStream& out, const TreeGlyphs& glyphs) {
  WarpTree tree(store.size());
  write_sections(store, out, tree, glyphs);
}

std::string render_report(const SectorStore& store, const TreeGlyphs& glyphs) {
  std::string bytes;
  ReportStream out(&bytes);
  write_report_sections(store, out, glyphs);
  out.finish();
  return bytes;
}

void write_report(const SectorStore& store, const std::string& path, ReportTarget target) {
  // Everything the report needs that can be had up front is taken before its
  // file is touched: once begun, the report can fail only in writing. What
  // it must have comes first, the buffers (which make do with less) after.
  bool console = is_console_name(path);
  WarpTree tree(store.size());
  ReportStream out(console ? std::string("con") : path, store.size() * TYPICAL_RECORD_BYTES);
  if (console) {
    bool utf8 = platform::stdout_is_terminal() && platform::stdout_takes_utf8();
    out.start(stdout);
    write_sections(store, out, tree, utf8 ? UTF8_GLYPHS : CP437_GLYPHS);
    out.finish();
    return;
  }
  std::optional<platform::OutputFile> file = platform::OutputFile::open(
      path, platform::OutputFile::Mode::TEXT,
      target == ReportTarget::CAPTURE ? platform::OutputFile::Flush::TO_DISK
                                      : platform::OutputFile::Flush::ORDINARY);
  if (!file) throw ReportError(output_file_message("open", path));
  out.start(file->stream());
  write_sections(store, out, tree, CP437_GLYPHS);
  out.finish();
  // The report replaces the old file only now, complete.
  if (!file->commit()) throw ReportError(output_file_message("write", path));
}
