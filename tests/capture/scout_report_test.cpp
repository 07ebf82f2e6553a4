// Scout and battle-group reports read from capture bytes, against the
// operations the parser writes.
#include "scout_report.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

// Ends in a line feed, as the two strings below do, so the cases can join headings and report
// lines with plain string addition. A heading is itself no report line: where a case writes it
// twice in a row, the second one ends the report and is consumed, and the "Sector: 5" line behind
// it starts a display.
const std::string SCOUT = "*** Scout Report ***\n";
// This line starts a report just as the scout heading does, and the lines accepted behind it are
// not tied to it: one case puts "Your scout is UNDER ATTACK!!!" under this heading and the report
// goes on.
const std::string GROUP = "Loading course into battle group computer.\n";
// Closes a report without writing an operation. Cases that leave it out test a report that ends
// some other way, by a foreign line or by the end of the capture.
const std::string END = "*** End of Report ***\n";

// Filled by position, so the order of the fields matters to the table below.
struct Case {
  const char* name;
  // Raw bytes with their line ends written out, since a missing last line feed is a case of its
  // own.
  std::string capture;
  // One line for each operation, in the order written; a display keeps its fields on one line.
  // Empty means that the capture must write nothing.
  std::string batch;  // as describe_batch() writes it
};

// Checks what the parser writes, before a store applies it. That is why two planet lines for
// sector 3 are both expected here, though the case is named for the first one staying: choosing
// between them is not the parser's work.
TEST(ScoutReportTest, ReportLinesBecomeOperations) {
  // Where a text begins depends on the tag. Behind "Planet:" one character is skipped, so two
  // blanks leave " Kess Major (L)" with one. In "*Planet:Kess Major" the tag word runs up to the
  // blank, which leaves "Major". Behind "defended" and its blank three more characters are
  // skipped: "by 50 fighters" gives "50 fighters", while "abc" leaves an empty text, which is
  // still written as an operation.
  const Case cases[] = {
      {"the example line of a defended sector",
       SCOUT + "Sector: 1234 - defended by 50 fighters\n" + END,
       "report-fighters 1234 \"50 fighters\"\n"},
      {"planet and port fill empty fields, from the second character behind the tag word",
       SCOUT + "Sector: 8 - Planet:  Kess Major (L)\nSector: 8 Port: Tarn Depot, Class 4\n" + END,
       "report-planet 8 \" Kess Major (L)\"\nreport-port 8 \"Tarn Depot, Class 4\"\n"},
      {"a tag glued to the name: the name belongs to the tag word",
       SCOUT + "Sector: 8 *Planet:Kess Major\n" + END, "report-planet 8 \"Major\"\n"},
      {"separators in front of the number and the tag word",
       SCOUT + "Sector:\t, 9,--**defended by 3\n" + END, "report-fighters 9 \"3\"\n"},
      {"the second defended line replaces the first",
       SCOUT + "Sector: 3 - defended by 10\nSector: 3 - defended by 20\n" + END,
       "report-fighters 3 \"10\"\nreport-fighters 3 \"20\"\n"},
      {"the first planet line stays",
       SCOUT + "Sector: 3 - Planet: A\nSector: 3 - Planet: B\n" + END,
       "report-planet 3 \"A\"\nreport-planet 3 \"B\"\n"},
      {"a display's planet and port win over a report, its fighters do not",
       "Sector: 3\nPlanet: Seen\nPort: Seen\nFighters in sector: 1\n\n" + SCOUT +
           "Sector: 3 - Planet: Told\nSector: 3 - Port: Told\nSector: 3 - defended by 99\n" + END,
       "display 3 planet=\"Seen\" port=\"Seen\" fighters=\"1\"\nreport-planet 3 "
       "\"Told\"\nreport-port 3 \"Told\"\nreport-fighters 3 \"99\"\n"},
      {"mine lines, for a new and for a known sector",
       "Sector: 2\nPort: P\n\n" + GROUP +
           "Your battle group found a SECTOR MINE in sector 2!!\nIt DID NOT go off!\n"
           "Your battle group found a SECTOR MINE in sector !! 77 !\n" +
           END,
       "display 2 port=\"P\"\nreport-mine 2\nreport-mine 77\n"},
      {"mine lines without a number change nothing and the report goes on",
       SCOUT +
           "Your scout found a SECTOR MINE in sector !!!\n"
           "Your scout found a SECTOR MINE in sector 0\nSector: 5 - defended by 1\n" +
           END,
       "report-fighters 5 \"1\"\n"},
      {"a sector line without a number changes nothing and the report goes on",
       SCOUT + "Sector: - defended by 4\nSector: 0 - Planet: X\nSector: 6 - Port: Y\n" + END,
       "report-port 6 \"Y\"\n"},
      {"a sector line without a known tag makes the sector known and the report goes on",
       SCOUT + "Sector: 5\nSector: 6 - unexplored\nSector: 7 - Port: Z\n" + END,
       "report-sector 5\nreport-sector 6\nreport-port 7 \"Z\"\n"},
      {"a tag word at the end of the line stores an empty text",
       SCOUT + "Sector: 5 - Planet:\nSector: 6 - Port: \nSector: 7 - defended\n" + END,
       "report-planet 5 \"\"\nreport-port 6 \"\"\nreport-fighters 7 \"\"\n"},
      {"defended with fewer than three characters behind it",
       SCOUT + "Sector: 5 - defended by\nSector: 6 - defended abc\n" + END,
       "report-fighters 5 \"\"\nreport-fighters 6 \"\"\n"},
      {"Sector: inside a report is a report line, never a display",
       SCOUT + "Sector: 5\nPort: not a display line\n", "report-sector 5\n"},
      {"once the report has ended, a Sector: line starts a display",
       SCOUT + "Sector: 5 - Port: A\nnot a report line\nSector: 6 - Port: Q\n",
       "report-port 5 \"A\"\ndisplay 6\n"},
      {"keywords in other case or without their trailing blank end the report",
       SCOUT + "sector: 5 - Port: A\n" + SCOUT +
           "Your scout found a SECTOR MINE in sector5\n"
           "Your scout found a SECTOR MINE in sector 7\n",
       ""},
      {"an empty first line ends the report and is consumed",
       SCOUT + "\nYour scout found a SECTOR MINE in sector 4\n", ""},
      {"a line that is no report line ends the report and is consumed",
       SCOUT + SCOUT + "Sector: 5 - Port: A\n" + END, "display 5\n"},
      {"ending lines end the report; a display may follow",
       SCOUT + "Your scout was destroyed!!!\nSector: 5\nPort: display\n\n" + GROUP +
           "They killed 40 of your fighters\nSector: 6\nPort: display\n",
       "display 5 port=\"display\"\ndisplay 6 port=\"display\"\n"},
      {"lines that keep the report going",
       GROUP +
           "Computing return course...\nYour battle group is UNDER ATTACK!!!\n"
           "Your scout is UNDER ATTACK!!!\nSector: 4 - defended by 2 mines\n" +
           END,
       "report-fighters 4 \"2 mines\"\n"},
      {"the capture ends inside a report, the last line without a line end",
       SCOUT + "Sector: 5 - Port: A\nSector: 6 - Port: B",
       "report-port 5 \"A\"\nreport-port 6 \"B\"\n"},
      {"a later display replaces what a report set",
       SCOUT + "Sector: 5 - Planet: A\nYour scout found a SECTOR MINE in sector 5\n" + END +
           "Sector: 5\nPort: P\n",
       "report-planet 5 \"A\"\nreport-mine 5\ndisplay 5 port=\"P\"\n"},
      {"report lines in the order the report gives them",
       SCOUT + "Sector: 9 - Port: A\nSector: 3 - Port: B\n" + END,
       "report-port 9 \"A\"\nreport-port 3 \"B\"\n"},
  };
  for (const Case& c : cases) {
    // Compares the whole text, so an extra, missing or reordered operation fails the case. EXPECT
    // lets the remaining cases run, and the name tells which one failed.
    EXPECT_EQ(batch_of(c.capture), c.batch) << c.name;
  }
}

// Through the plain reader into a store: what a report tells adds to what a
// display showed, and never touches warps or ship lines.
TEST(ScoutReportTest, AReportNeverTouchesWarpsOrShips) {
  // The empty line before the heading is needed: the line that ends a display is consumed, so a
  // heading directly behind the warps would be lost. The report then adds a planet to sector 1 and
  // makes sector 2 known, which is why the warp shows as 2 and not as "2?", the form for a target
  // without a record.
  EXPECT_EQ(store_of("Sector: 1\nOther Ships:\nA\nWarps lead to: 2\n\n" + SCOUT +
                     "Sector: 1 - Planet: P\nSector: 2 - defended by 3\n" + END),
            "1 planet=\"P\" ships=[\"A\"] warps=[2]\n2 fighters=\"3\"\n");
}

}  // namespace
