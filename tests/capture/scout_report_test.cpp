// Scout and battle-group reports read from capture bytes, against the store
// they leave.
#include <gtest/gtest.h>

#include <string>

#include "support/capture_helpers.h"

namespace {

const std::string SCOUT = "*** Scout Report ***\n";
const std::string GROUP = "Loading course into battle group computer.\n";
const std::string END = "*** End of Report ***\n";

struct Case {
  const char* name;
  std::string capture;
  std::string store;
};

TEST(ScoutReportTest, ReportLinesChangeTheStore) {
  const Case cases[] = {
      {"the example line of a defended sector",
       SCOUT + "Sector: 1234 - defended by 50 fighters\n" + END, "1234 fighters=\"50 fighters\"\n"},
      {"planet and port fill empty fields, from the second character behind the tag word",
       SCOUT + "Sector: 8 - Planet:  Kess Major (L)\nSector: 8 Port: Tarn Depot, Class 4\n" + END,
       "8 port=\"Tarn Depot, Class 4\" planet=\" Kess Major (L)\"\n"},
      {"a tag glued to the name: the name belongs to the tag word",
       SCOUT + "Sector: 8 *Planet:Kess Major\n" + END, "8 planet=\"Major\"\n"},
      {"separators in front of the number and the tag word",
       SCOUT + "Sector:\t, 9,--**defended by 3\n" + END, "9 fighters=\"3\"\n"},
      {"the second defended line replaces the first",
       SCOUT + "Sector: 3 - defended by 10\nSector: 3 - defended by 20\n" + END,
       "3 fighters=\"20\"\n"},
      {"the first planet line stays",
       SCOUT + "Sector: 3 - Planet: A\nSector: 3 - Planet: B\n" + END, "3 planet=\"A\"\n"},
      {"a display's planet and port win over a report, its fighters do not",
       "Sector: 3\nPlanet: Seen\nPort: Seen\nFighters in sector: 1\n\n" + SCOUT +
           "Sector: 3 - Planet: Told\nSector: 3 - Port: Told\nSector: 3 - defended by 99\n" + END,
       "3 port=\"Seen\" planet=\"Seen\" fighters=\"99\"\n"},
      {"mine lines, for a new and for a known sector",
       "Sector: 2\nPort: P\n\n" + GROUP +
           "Your battle group found a SECTOR MINE in sector 2!!\nIt DID NOT go off!\n"
           "Your battle group found a SECTOR MINE in sector !! 77 !\n" +
           END,
       "2 port=\"P\" mined\n77 mined\n"},
      {"mine lines without a number change nothing and the report goes on",
       SCOUT +
           "Your scout found a SECTOR MINE in sector !!!\n"
           "Your scout found a SECTOR MINE in sector 0\nSector: 5 - defended by 1\n" +
           END,
       "5 fighters=\"1\"\n"},
      {"a sector line without a number changes nothing and the report goes on",
       SCOUT + "Sector: - defended by 4\nSector: 0 - Planet: X\nSector: 6 - Port: Y\n" + END,
       "6 port=\"Y\"\n"},
      {"a sector line without a known tag makes the sector known and the report goes on",
       SCOUT + "Sector: 5\nSector: 6 - unexplored\nSector: 7 - Port: Z\n" + END,
       "5\n6\n7 port=\"Z\"\n"},
      {"a tag word at the end of the line stores an empty text",
       SCOUT + "Sector: 5 - Planet:\nSector: 6 - Port: \nSector: 7 - defended\n" + END,
       "5 planet=\"\"\n6 port=\"\"\n7 fighters=\"\"\n"},
      {"defended with fewer than three characters behind it",
       SCOUT + "Sector: 5 - defended by\nSector: 6 - defended abc\n" + END,
       "5 fighters=\"\"\n6 fighters=\"\"\n"},
      {"Sector: inside a report is a report line, never a display",
       SCOUT + "Sector: 5\nPort: not a display line\n", "5\n"},
      {"once the report has ended, a Sector: line starts a display",
       SCOUT + "Sector: 5 - Port: A\nnot a report line\nSector: 6 - Port: Q\n",
       "5 port=\"A\"\n6\n"},
      {"keywords in other case or without their trailing blank end the report",
       SCOUT + "sector: 5 - Port: A\n" + SCOUT +
           "Your scout found a SECTOR MINE in sector5\n"
           "Your scout found a SECTOR MINE in sector 7\n",
       ""},
      {"an empty first line ends the report and is consumed",
       SCOUT + "\nYour scout found a SECTOR MINE in sector 4\n", ""},
      {"a line that is no report line ends the report and is consumed",
       SCOUT + SCOUT + "Sector: 5 - Port: A\n" + END, "5\n"},
      {"ending lines end the report; a display may follow",
       SCOUT + "Your scout was destroyed!!!\nSector: 5\nPort: display\n\n" + GROUP +
           "They killed 40 of your fighters\nSector: 6\nPort: display\n",
       "5 port=\"display\"\n6 port=\"display\"\n"},
      {"lines that keep the report going",
       GROUP +
           "Computing return course...\nYour battle group is UNDER ATTACK!!!\n"
           "Your scout is UNDER ATTACK!!!\nSector: 4 - defended by 2 mines\n" +
           END,
       "4 fighters=\"2 mines\"\n"},
      {"the capture ends inside a report, the last line without a line end",
       SCOUT + "Sector: 5 - Port: A\nSector: 6 - Port: B", "5 port=\"A\"\n6 port=\"B\"\n"},
      {"a later display replaces what a report set",
       SCOUT + "Sector: 5 - Planet: A\nYour scout found a SECTOR MINE in sector 5\n" + END +
           "Sector: 5\nPort: P\n",
       "5 port=\"P\"\n"},
      {"a report creates records in the order it names them",
       SCOUT + "Sector: 9 - Port: A\nSector: 3 - Port: B\n" + END, "9 port=\"A\"\n3 port=\"B\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_of(c.capture), c.store) << c.name;
  }
}

TEST(ScoutReportTest, AReportNeverTouchesWarpsOrShips) {
  EXPECT_EQ(store_of("Sector: 1\nOther Ships:\nA\nWarps lead to: 2\n\n" + SCOUT +
                     "Sector: 1 - Planet: P\nSector: 2 - defended by 3\n" + END),
            "1 planet=\"P\" ships=[\"A\"] warps=[2]\n2 fighters=\"3\"\n");
}

}  // namespace
