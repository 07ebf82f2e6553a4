// The report writer: turns the sorted sector store into the report.
//
// The report holds five sections in this order, each of the first four ended
// by a page break (a form feed on a line of its own): the planet list, the
// ship list, the fighter list, the sector details and the warp tree. Every
// section walks the list from its head, so sectors appear in list order,
// ascending by number once the store is sorted. The writer only reads the
// store.
#pragma once

#include <string>
#include <string_view>

#include "report/report_stream.h"
#include "store/sector_store.h"

// The four box-drawing glyphs of the warp tree.
struct TreeGlyphs {
  std::string_view down_left;       // after a sector that has warps
  std::string_view vertical_right;  // connector of a warp that has a next one
  std::string_view up_right;        // connector of a sector's last warp
  std::string_view vertical;        // column of a branch still open
};

// The report's own bytes: the box drawings of code page 437.
inline constexpr TreeGlyphs CP437_GLYPHS = {"\xBF", "\xC3", "\xC0", "\xB3"};
// The same glyphs in UTF-8 (U+2510, U+251C, U+2514, U+2502), for a terminal.
inline constexpr TreeGlyphs UTF8_GLYPHS = {"\xE2\x94\x90", "\xE2\x94\x9C", "\xE2\x94\x94",
                                           "\xE2\x94\x82"};

// What the report's file is to the run: another file, or the capture it
// was read from, the one file that cannot be made again (it is flushed to
// the disk before it replaces it).
enum class ReportTarget { OTHER_FILE, CAPTURE };

// Writes the report of `store` named `path`: the standard output when
// `path` is "con" in any letter case, otherwise the file of that name, which
// the complete report replaces or is written into (platform::OutputFile
// tells which). On a terminal whose character set is UTF-8 the tree glyphs
// are written in UTF-8. Raises ReportError when the report cannot be opened
// ("Cannot open output file") or written, flushed, closed or put in place
// ("Cannot write output file"): a file replaced is then as it was. Raises
// std::bad_alloc when the report's buffers cannot be had, before any file
// is touched.
void write_report(const SectorStore& store, const std::string& path,
                  ReportTarget target = ReportTarget::OTHER_FILE);

// True when `path` names the console: "con" in any letter case.
bool is_console_name(std::string_view path);

// Writes all five sections to `out` (the report without opening or closing
// anything).
void write_report_sections(const SectorStore& store, ReportStream& out, const TreeGlyphs& glyphs);

// The report of `store` as bytes, as a file would hold it.
std::string render_report(const SectorStore& store, const TreeGlyphs& glyphs = CP437_GLYPHS);

void write_planet_list(const SectorStore& store, ReportStream& out);
void write_ship_list(const SectorStore& store, ReportStream& out);
void write_fighter_list(const SectorStore& store, ReportStream& out);
void write_sector_details(const SectorStore& store, ReportStream& out);
void write_page_break(ReportStream& out);

// Draws the warps reachable from `root` depth first, expanding each sector
// once; writes nothing when `root` is null. Any depth is drawn: the walk
// keeps its own stack. Raises std::bad_alloc when the walk's room cannot be
// had (before it writes anything).
void write_warp_tree(ReportStream& out, const SectorNode* root, const TreeGlyphs& glyphs);
