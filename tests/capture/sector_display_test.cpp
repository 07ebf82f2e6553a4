// Sector displays read from capture bytes, against the store they leave.
#include <gtest/gtest.h>

#include <string>

#include "store/sector_store.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

struct Case {
  const char* name;
  std::string capture;
  std::string store;
};

std::string ships(int count, const std::string& prefix = "Ship ") {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += prefix + std::to_string(i) + "\n";
  return lines;
}

std::string ship_list(int count, const std::string& prefix = "Ship ") {
  std::string list;
  for (int i = 1; i <= count; ++i)
    list += (i == 1 ? "\"" : " \"") + prefix + std::to_string(i) + '"';
  return list;
}

// "first, ..., last" and "first? ... last?".
std::string numbers(int first, int last) {
  std::string list;
  for (int i = first; i <= last; ++i) {
    if (i != first) list += ", ";
    list += std::to_string(i);
  }
  return list;
}
std::string unresolved(int first, int last) {
  std::string list;
  for (int i = first; i <= last; ++i) {
    if (i != first) list += ' ';
    list += std::to_string(i);
    list += '?';
  }
  return list;
}

TEST(SectorDisplayTest, DisplaysBecomeRecords) {
  const Case cases[] = {
      {"a full display with CR LF",
       "Command [TL=00:00:00]:[5] (?=Help)? D\r\n"
       "\r\n"
       "Sector: 5 in The Drift\r\n"
       "Port: Vellum Market, Class 2 (BSB)\r\n"
       "Planet: Orrin (M) <Stardock>\r\n"
       "Fighters in sector: 120 (yours) [Defensive]\r\n"
       "Other Ships:\r\n"
       "  Raxa Tull, w/ 300 ftrs, in Cobalt Wren\r\n"
       "  Dov Pell, w/ 12 ftrs, in Husk\r\n"
       "Warps lead to: 3, 8, 12\r\n"
       "\r\n"
       "Command [TL=00:00:00]:[5] (?=Help)?\r\n",
       "5 port=\"Vellum Market, Class 2 (BSB)\" planet=\"Orrin (M) <Stardock>\" "
       "fighters=\"120 (yours) [Defensive]\" "
       "ships=[\"  Raxa Tull, w/ 300 ftrs, in Cobalt Wren\" \"  Dov Pell, w/ 12 ftrs, in Husk\"] "
       "warps=[3? 8? 12?]\n"},
      {"number text behind Sector:",
       "Sector: 70000\n\nSector: -1\n\nSector: 65536\n\nSector:    12abc\n\nSector: 0\n\n"
       "Sector: \n\nSector: x4\n",
       "4464\n65535\n12\n"},
      {"the keyword must stand at the line start, exact",
       " Sector: 3\nsector: 4\nSector:5\n\fSector: 6\n", "6\n"},
      {"a Sector: line right behind a display ends it and is lost",
       "Sector: 3\nSector: 4\nPort: P\n", "3\n"},
      {"display keywords after a number that reads as 0 are skipped",
       "Sector: 0\nPort: lost\nWarps lead to: 1\n", ""},
      {"warp tokens", "Sector: 1\nWarps lead to: 1, 2,,2\t0 x7  ,3\n", "1 warps=[1 2? 2? 3?]\n"},
      {"two warp lines append", "Sector: 1\nWarps lead to: 2\nWarps lead to: 3\n",
       "1 warps=[2? 3?]\n"},
      {"empty texts are texts", "Sector: 9\nPort: \nPlanet: \nFighters in sector: \n",
       "9 port=\"\" planet=\"\" fighters=\"\"\n"},
      {"a second port line replaces the first", "Sector: 9\nPort: A\nPort: B\n", "9 port=\"B\"\n"},
      {"mine warning, rest ignored", "Sector: 2\n** WARNING! SECTOR IS MINED! ** boom\n",
       "2 mined\n"},
      {"the first other line ends the display and is consumed",
       "Sector: 2\nPort: P\nSector: 3\nPort: Q\n", "2 port=\"P\"\n"},
      {"a report heading right after a display is lost too",
       "Sector: 2\n*** Scout Report ***\nYour scout found a SECTOR MINE in sector 4\n"
       "*** End of Report ***\n",
       "2\n"},
      {"Other Ships: then a warp line", "Sector: 4\nOther Ships:\nWarps lead to: 4\n",
       "4 warps=[4]\n"},
      {"an empty ship line is stored", "Sector: 4\nOther Ships:\n\nA\nWarps lead to: 1\n",
       "4 ships=[\"\" \"A\"] warps=[1?]\n"},
      {"a ship line beginning with a form feed and Warp is stored cleaned",
       "Sector: 4\nOther Ships:\n\fWarp Drive\nWarps lead to: 1\n",
       "4 ships=[\"Warp Drive\"] warps=[1?]\n"},
      {"any Warp line stops the list; its numbers start at offset 15",
       "Sector: 4\nOther Ships:\nA\nWarpXXXXXXXXXXX7, 8\n", "4 ships=[\"A\"] warps=[7? 8?]\n"},
      {"a short Warp stopping line gives no warps",
       "Sector: 4\nOther Ships:\nA\nWarps: 5\nPort: after\n", "4 port=\"after\" ships=[\"A\"]\n"},
      {"a stopping line of exactly fifteen bytes gives no warps",
       "Sector: 4\nOther Ships:\nWarps lead to:\n", "4\n"},
      {"the stopping line is used uncleaned", "Sector: 4\nOther Ships:\nWarps lead to: 3\f4\n",
       "4 warps=[3?]\n"},
      {"20 ship lines, the 21st dropped, then the warp line matched by the display",
       "Sector: 4\nOther Ships:\n" + ships(21) + "Warps lead to: 4\n",
       "4 ships=[" + ship_list(20) + "] warps=[4]\n"},
      {"a 22nd line is tried as a display line and ends the display",
       "Sector: 4\nOther Ships:\n" + ships(22) + "Warps lead to: 4\n",
       "4 ships=[" + ship_list(20) + "]\n"},
      {"the last line without a line end is not a ship line", "Sector: 4\nOther Ships:\nA\nB",
       "4 ships=[\"A\"]\n"},
      {"but its warps count when it is a warp line", "Sector: 4\nOther Ships:\nA\nWarps lead to: 6",
       "4 ships=[\"A\"] warps=[6?]\n"},
      {"Other Ships: as the last line", "Sector: 4\nOther Ships:\n", "4\n"},
      {"the last line without a line end is a display line", "Sector: 4\nPort: end",
       "4 port=\"end\"\n"},
      {"a second ship list replaces slot by slot",
       "Sector: 4\nOther Ships:\nA\nB\nC\nWarps lead to: 1\nOther Ships:\nX\nWarps lead to: 2\n",
       "4 ships=[\"X\" \"B\" \"C\"] warps=[1? 2?]\n"},
      // The first slots live in the record, the others in a block that the
      // record keeps once taken: a later display with fewer ships must not
      // show the earlier one's beyond them.
      {"a display with fewer ships replaces one with more",
       "Sector: 4\nOther Ships:\n" + ships(7) + "Warps lead to: 1\n\nSector: 4\nOther Ships:\n" +
           ships(2, "Later ") + "Warps lead to: 1\n",
       "4 ships=[" + ship_list(2, "Later ") + "] warps=[1?]\n"},
      {"and one with more replaces one with fewer",
       "Sector: 4\nOther Ships:\n" + ships(2) + "Warps lead to: 1\n\nSector: 4\nOther Ships:\n" +
           ships(6, "Later ") + "Warps lead to: 1\n",
       "4 ships=[" + ship_list(6, "Later ") + "] warps=[1?]\n"},
      {"CR CR LF keeps one CR in the text", "Sector: 4\r\nPort: A\r\r\n", "4 port=\"A\\r\"\n"},
      {"a 0x1A ends the capture mid-line",
       "Sector: 4\nPort: ab\x1A"
       "cd\nPlanet: P\n",
       "4 port=\"ab\"\n"},
      {"a long port line is cut at 511 bytes and the rest ends the display",
       "Sector: 4\nPort: " + std::string(594, 'p') + "\nPlanet: kept out\n",
       "4 port=\"" + std::string(505, 'p') + "\"\n"},
      {"a NUL ends a text", std::string("Sector: 4\nPort: ab\0cd\nPlanet: P\n", 32),
       "4 port=\"ab\" planet=\"P\"\n"},
      {"many warps over two lines keep their order",
       "Sector: 4\nWarps lead to: " + numbers(1, 40) + "\nWarps lead to: " + numbers(41, 45) + "\n",
       "4 warps=[" + unresolved(1, 3) + " 4 " + unresolved(5, 45) + "]\n"},
      // A display far larger than any other: some 200 KiB of capture, and
      // 90000 bytes, three a warp, in the batch that carries it to the store.
      {"a display of 30000 warps keeps their order",
       [] {
         std::string capture = "Sector: 4\n";
         for (int first = 1; first <= 30000; first += 40) {
           capture += "Warps lead to: " + numbers(first, first + 39) + "\n";
         }
         return capture;
       }(),
       "4 warps=[" + unresolved(1, 3) + " 4 " + unresolved(5, 30000) + "]\n"},
      {"a replaced display's warp to itself leads to the record",
       "Sector: 4\nWarps lead to: 4\n\nSector: 4\nWarps lead to: 5, 4\n", "4 warps=[5? 4]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_of(c.capture), c.store) << c.name;
  }
}

TEST(SectorDisplayTest, ALaterDisplayReplacesTheWholeRecord) {
  std::string capture =
      "Sector: 7\nPort: Old\nPlanet: Old\nFighters in sector: 5\nOther Ships:\nA\nB\n"
      "Warps lead to: 1, 2\n** WARNING! SECTOR IS MINED! **\n\n"
      "Sector: 1\nWarps lead to: 7\n\n"
      "Sector: 7\nPort: New\nWarps lead to: 3\n\n";
  SectorStore store = store_from(capture);
  EXPECT_TRUE(verify_store(store));
  EXPECT_EQ(describe_store(store), "1 warps=[7]\n7 port=\"New\" warps=[3?]\n");
  // The warp of sector 1 leads to the new record, at the tail.
  ASSERT_NE(store.find_sector(1), nullptr);
  ASSERT_NE(store.find_sector(1)->warps_head, nullptr);
  EXPECT_EQ(store.find_sector(1)->warps_head->target, store.find_sector(7));
  EXPECT_EQ(store.sector_tail(), store.find_sector(7));
}

TEST(SectorDisplayTest, WarpsResolveToSectorsDisplayedLater) {
  EXPECT_EQ(store_of("Sector: 1\nWarps lead to: 2, 3\n\nSector: 2\nWarps lead to: 1\n\n"),
            "1 warps=[2 3?]\n2 warps=[1]\n");
}

}  // namespace
