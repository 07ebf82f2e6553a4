// The keywords of the capture, shared by its readers and their tests.
//
// A line matches a keyword when it begins with it, byte for byte, case and
// trailing blank included; in each table the first entry that matches wins,
// and no entry is a prefix of another in the same table.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "line_rules.h"

// Lines that open a block, tried by the scanner.
enum TopKeyword { TOP_SECTOR, TOP_SCOUT_REPORT, TOP_BATTLE_GROUP_REPORT };
inline constexpr std::array<std::string_view, 3> TOP_KEYWORDS = {
    "Sector: ",
    "*** Scout Report ***",
    "Loading course into battle group computer.",
};

// Lines of a sector display.
enum DisplayKeyword {
  DISPLAY_PORT,
  DISPLAY_PLANET,
  DISPLAY_WARPS,
  DISPLAY_FIGHTERS,
  DISPLAY_MINED,
  DISPLAY_OTHER_SHIPS
};
inline constexpr std::array<std::string_view, 6> DISPLAY_KEYWORDS = {
    "Port: ",
    "Planet: ",
    "Warps lead to: ",
    "Fighters in sector: ",
    "** WARNING! SECTOR IS MINED! **",
    "Other Ships:",
};

// A ship list ends at a line that begins with this, tested before the line is
// cleaned; its warp numbers stand from WARP_TEXT_OFFSET on, where they stand
// in a "Warps lead to: " line.
inline constexpr std::string_view SHIP_LIST_STOP = "Warp";
inline constexpr std::size_t WARP_TEXT_OFFSET = 15;
inline constexpr std::string_view WARP_DELIMITERS = " ,\t";

// Lines of a scout or battle-group report.
enum ReportKeyword {
  REPORT_END,
  REPORT_SCOUT_DESTROYED,
  REPORT_GROUP_DESTROYED,
  REPORT_SCOUT_MINE,
  REPORT_GROUP_MINE,
  REPORT_SECTOR,
  REPORT_MINE_DUD,
  REPORT_KILLED,
  REPORT_RETURN_COURSE,
  REPORT_SCOUT_ATTACKED,
  REPORT_GROUP_ATTACKED
};
inline constexpr std::array<std::string_view, 11> REPORT_KEYWORDS = {
    "*** End of Report ***",
    "Your scout was destroyed!!!",
    "Your battle group was destroyed!!!",
    "Your scout found a SECTOR MINE in sector ",
    "Your battle group found a SECTOR MINE in sector ",
    "Sector:",
    "It DID NOT go off!",
    "They killed",
    "Computing return course...",
    "Your scout is UNDER ATTACK!!!",
    "Your battle group is UNDER ATTACK!!!",
};

// Tags of a report's sector line, matched as prefixes of its tag word.
enum ReportSectorKeyword { TAG_DEFENDED, TAG_PLANET, TAG_PORT };
inline constexpr std::array<std::string_view, 3> REPORT_SECTOR_KEYWORDS = {
    "defended",
    "Planet:",
    "Port:",
};

inline constexpr std::string_view MINE_NUMBER_DELIMITERS = " !";
inline constexpr std::string_view SECTOR_NUMBER_DELIMITERS = " ,\t";
inline constexpr std::string_view TAG_DELIMITERS = " ,\t-*";
// "defended" is followed by "by " before the fighters' description.
inline constexpr std::size_t DEFENDED_SKIP = 3;

// The index of the first keyword of `table` that `text` begins with, or -1.
template <std::size_t N>
int find_keyword(std::string_view text, const std::array<std::string_view, N>& table) {
  if (text.empty()) return -1;  // no keyword is empty
  for (std::size_t i = 0; i < N; ++i) {
    // The first byte rules out nearly every keyword without a comparison.
    if (table[i][0] == text[0] && match_keyword(text, table[i])) return static_cast<int>(i);
  }
  return -1;
}
