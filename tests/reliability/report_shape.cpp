/*
 * Cuts the report at its form feeds into four sections and the warp tree behind them, then walks
 * the fourth section in step with the store's list. The first mismatch returns a failure that
 * names it, so later steps can rely on what earlier ones proved. The pieces are views into the
 * caller's report.
 */
#include "reliability/report_shape.h"

#include <string>
#include <vector>

#include "report_format.h"

namespace {

// Pads to three digits: 7 gives "007", 65535 stays as it is. The size test keeps the unsigned
// subtraction from wrapping.
std::string padded(unsigned number) {
  std::string digits = std::to_string(number);
  return std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

}  // namespace

::testing::AssertionResult report_matches_store(std::string_view report, const SectorStore& store) {
  // No text keeps a form feed (the reader strips them), so the page breaks
  // split the sections exactly.
  std::vector<std::string_view> sections;
  std::string page_end = std::string(SEPARATOR) + std::string(PAGE_BREAK);
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t at = report.find('\f', start);
    if (at == std::string_view::npos) {
      return ::testing::AssertionFailure() << "page break " << i + 1 << " is missing";
    }
    std::size_t end = at + PAGE_BREAK.size();
    // Without the first test, a form feed too near the start would make the unsigned start of the
    // substring wrap.
    if (at < SEPARATOR.size() ||
        report.substr(end - page_end.size(), page_end.size()) != page_end) {
      return ::testing::AssertionFailure()
             << "page break " << i + 1 << " is not behind a separator";
    }
    sections.push_back(report.substr(start, end - start));
    start = end;
  }
  std::string_view tree = report.substr(start);
  if (tree.find('\f') != std::string_view::npos) {
    return ::testing::AssertionFailure() << "a fifth page break";
  }
  const std::string_view headings[] = {PLANET_LIST_HEADING, SHIP_LIST_HEADING, FIGHTER_LIST_HEADING,
                                       SEPARATOR};
  for (int i = 0; i < 4; ++i) {
    if (!sections[i].starts_with(headings[i])) {
      return ::testing::AssertionFailure() << "section " << i + 1 << " has the wrong heading";
    }
  }

  std::string_view details = sections[3];
  std::size_t cursor = 0;
  std::size_t records = 0;
  for (const SectorNode& node : store.sectors()) {
    ++records;
    // The closing line feed keeps sector 1 from matching the block of sector 12.
    std::string block = std::string(SEPARATOR) + "Sector: " + std::to_string(node.number) + "\n";
    if (details.substr(cursor, block.size()) != block) {
      return ::testing::AssertionFailure()
             << "the details of sector " << node.number << " are not where they belong";
    }
    // One separator both closes a block and opens the next, so the cursor stops on it, not behind
    // it.
    cursor = details.find(SEPARATOR, cursor + block.size());
    if (cursor == std::string_view::npos) {
      return ::testing::AssertionFailure()
             << "the details of sector " << node.number << " are not closed";
    }
  }
  // The cursor is now on the last separator, and only the page break may follow. With an empty
  // store it is still 0, so the section must be exactly `page_end`.
  if (cursor + page_end.size() != details.size()) {
    return ::testing::AssertionFailure()
           << "the details hold more than the " << records << " records of the store";
  }
  const SectorNode* head = store.sector_head();
  if (head == nullptr ? !tree.empty() : !tree.starts_with(padded(head->number))) {
    return ::testing::AssertionFailure() << "the warp tree does not begin with the first sector";
  }
  return ::testing::AssertionSuccess();
}
