#include "report/report_writer.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "report/console.h"
#include "report/report_format.h"

static_assert(SEPARATOR.size() == 78, "an empty line, 75 hyphens, an empty line");

namespace {

// The ship lines of a sector: the filled slots up to the first empty one.
template <class Visit>
void for_each_ship(const SectorNode& node, Visit visit) {
  for (const Text& ship : node.ships) {
    if (ship.is_null()) break;
    visit(ship.view());
  }
}

// A hint for the line at `address`.
inline void prefetch_line(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The report's walks follow `next`, which once the list is sorted is number
// order but not memory order, so each record would be waited for in turn.
// This cursor runs `distance` records ahead through the number index, from
// the head's number to the tail's, and asks for the lines that the walk will
// read there (`prefetch`). Each step looks at no more than PROBES numbers, so
// a walk stays linear in its records however sparse they are: in a sparse
// store the cursor falls behind, which costs nothing but the hint. A hint
// only: a list in any other order is written as right, if slower.
template <class Prefetch>
class RecordsAhead {
 public:
  static constexpr std::size_t PROBES = 16;

  RecordsAhead(std::size_t distance, Prefetch prefetch)
      : number_(sector_head != nullptr ? sector_head->number : 1),
        last_(sector_tail != nullptr ? sector_tail->number : 0),
        prefetch_(prefetch) {
    for (std::size_t i = 0; i < distance; ++i) advance();
  }
  // Call once for each record walked.
  void step() { advance(); }

 private:
  void advance() {
    for (std::size_t probe = 0; probe < PROBES && number_ <= last_; ++probe) {
      const SectorNode* node = find_sector(static_cast<std::uint16_t>(number_++));
      if (node != nullptr) {
        prefetch_(node);
        return;
      }
    }
  }

  std::uint32_t number_;  // the next number to look at
  std::uint32_t last_;
  Prefetch prefetch_;
};
// "Sector: %u - %s\n" for every sector whose `field` is present.
void write_text_list(ReportStream& out, std::string_view heading, Text SectorNode::*field) {
  out.write(heading);
  RecordsAhead ahead(16, [field](const SectorNode* node) {
    prefetch_line(node);
    prefetch_line(&(node->*field));
  });
  for (const SectorNode* node = sector_head; node != nullptr; node = node->next) {
    ahead.step();
    const Text& text = node->*field;
    if (text.is_null()) continue;
    out.write("Sector: ");
    out.write_number(node->number);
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

void write_planet_list(ReportStream& out) {
  write_text_list(out, PLANET_LIST_HEADING, &SectorNode::planet);
}

void write_fighter_list(ReportStream& out) {
  write_text_list(out, FIGHTER_LIST_HEADING, &SectorNode::fighters);
}

void write_ship_list(ReportStream& out) {
  out.write(SHIP_LIST_HEADING);
  RecordsAhead ahead(16, prefetch_record);
  for (const SectorNode* node = sector_head; node != nullptr; node = node->next) {
    ahead.step();
    if (node->ships[0].is_null()) continue;
    out.write("Sector: ");
    out.write_number(node->number);
    out.write(" ...\n");
    for_each_ship(*node, [&](std::string_view ship) {
      out.write(ship);
      out.put('\n');
    });
    out.put('\n');
  }
  out.write(SEPARATOR);
}

void write_sector_details(ReportStream& out) {
  RecordsAhead ahead(16, prefetch_record);
  // The warps of a record whose first line the cursor above asked for eight
  // records earlier: the warp list starts there.
  RecordsAhead warps_ahead(8, [](const SectorNode* node) {
    prefetch_line(node->warps_head);
    prefetch_line(node->warps_tail);
  });
  for (const SectorNode* node = sector_head; node != nullptr; node = node->next) {
    ahead.step();
    warps_ahead.step();
    out.write(SEPARATOR);
    out.write("Sector: ");
    out.write_number(node->number);
    out.put('\n');
    write_labelled(out, "Port: ", node->port);
    write_labelled(out, "Planet: ", node->planet);
    write_labelled(out, "Fighters in sector: ", node->fighters);
    if (!node->ships[0].is_null()) {
      out.write("Other Ships:\n");
      for_each_ship(*node, [&](std::string_view ship) {
        out.write(ship);
        out.put('\n');
      });
    }
    if (node->mined != 0) out.write(MINED_LINE);
    if (node->warps_head == nullptr) {
      out.write("Warps: Dead End\n");
      continue;
    }
    out.write("Warps lead to: ");
    for (const WarpLink* link = node->warps_head; link != nullptr; link = link->next) {
      if (link != node->warps_head) out.write(", ");
      out.write_number(link->target_number);
    }
    out.put('\n');
  }
  out.write(SEPARATOR);
}

void write_page_break(ReportStream& out) { out.write(PAGE_BREAK); }

void write_report_sections(ReportStream& out, const TreeGlyphs& glyphs) {
  write_planet_list(out);
  write_page_break(out);
  write_ship_list(out);
  write_page_break(out);
  write_fighter_list(out);
  write_page_break(out);
  write_sector_details(out);
  write_page_break(out);
  write_warp_tree(out, sector_head, glyphs);
}

std::string render_report(const TreeGlyphs& glyphs) {
  std::string bytes;
  ReportStream out(&bytes);
  write_report_sections(out, glyphs);
  out.finish();
  return bytes;
}

void write_report(const std::string& path) {
  if (is_console_name(path)) {
    bool utf8 = stdout_is_terminal() && stdout_takes_utf8();
    ReportStream out(stdout, "con");
    write_report_sections(out, utf8 ? UTF8_GLYPHS : CP437_GLYPHS);
    out.finish();
    return;
  }
  ReportStream::FilePtr file(std::fopen(path.c_str(), "w"));
  if (!file) throw ReportError(report_error_message("open", path));
  ReportStream out(std::move(file), path);
  write_report_sections(out, CP437_GLYPHS);
  out.finish();
}
