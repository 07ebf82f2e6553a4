// Sector displays read from capture bytes, against the operations the
// parser writes.
#include "sector_display.h"

#include <gtest/gtest.h>

#include <string>

#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

// Filled by position: name, capture, expected operations.
struct Case {
  const char* name;
  std::string capture;
  // Fields stand in the order of the capture's lines, not in a fixed one, and a repeated line
  // appears twice. A capture that starts no display gives an empty text.
  std::string batch;  // as describe_batch() writes it
};

// Numbers the lines from 1 and ends each with a line feed, so a warp line can follow directly. A
// count of 0 gives an empty text.
std::string ships(int count, const std::string& prefix = "Ship ") {
  std::string lines;
  for (int i = 1; i <= count; ++i) lines += prefix + std::to_string(i) + "\n";
  return lines;
}

// The SHIP operations of ships(count, prefix), as describe_batch() writes them.
std::string ship_ops(int count, const std::string& prefix = "Ship ") {
  // The prefix must be the one given to ships(). It is copied as it stands, so it suits only texts
  // that describe_batch() writes without escapes; a CR, for one, comes out there as \r.
  std::string ops;
  for (int i = 1; i <= count; ++i) {
    // Lines count from 1 but slots from 0: "Ship 1" is in ship[0], and the last of 20 is
    // ship[19]="Ship 20". The leading blank lets the result follow "display 4" directly.
    ops += " ship[" + std::to_string(i - 1) + "]=\"" + prefix + std::to_string(i) + '"';
  }
  return ops;
}

// "first, ..., last", and the WARP operations of those numbers.
std::string numbers(int first, int last) {
  // Both ends are included: 1 and 3 give "1, 2, 3". A first number above the last gives an empty
  // text.
  std::string list;
  for (int i = first; i <= last; ++i) {
    // The separator goes in front of each number but the first, so the list ends in a digit and a
    // line feed can follow.
    if (i != first) list += ", ";
    list += std::to_string(i);
  }
  return list;
}
// Knows nothing of lines: warps from two lines, 1 to 40 and 41 to 45, are expected as one run from
// 1 to 45, because a later warp line appends to the display.
std::string warp_ops(int first, int last) {
  std::string ops;
  for (int i = first; i <= last; ++i) ops += " warp=" + std::to_string(i);
  return ops;
}

TEST(SectorDisplayTest, DisplaysBecomeOperations) {
  // Sector numbers wrap at 65536: 70000 becomes 4464, -1 becomes 65535, and 65536 becomes 0, which
  // starts no display. The long port line keeps 511 bytes, 6 of keyword and 505 of text; the 89
  // left over are read as a line of their own and end the display, so the planet is not seen. The
  // NUL case passes its length, 32, because a string built from the bare literal would stop at the
  // NUL. The literal with \x1A is split so that "cd" is not taken as more hex digits.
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
       "display 5 port=\"Vellum Market, Class 2 (BSB)\" planet=\"Orrin (M) <Stardock>\" "
       "fighters=\"120 (yours) [Defensive]\" "
       "ship[0]=\"  Raxa Tull, w/ 300 ftrs, in Cobalt Wren\" ship[1]=\"  Dov Pell, w/ 12 ftrs, in "
       "Husk\" "
       "warp=3 warp=8 warp=12\n"},
      {"number text behind Sector:",
       "Sector: 70000\n\nSector: -1\n\nSector: 65536\n\nSector:    12abc\n\nSector: 0\n\n"
       "Sector: \n\nSector: x4\n",
       "display 4464\ndisplay 65535\ndisplay 12\n"},
      {"the keyword must stand at the line start, exact",
       " Sector: 3\nsector: 4\nSector:5\n\fSector: 6\n", "display 6\n"},
      {"a Sector: line right behind a display ends it and is lost",
       "Sector: 3\nSector: 4\nPort: P\n", "display 3\n"},
      {"display keywords after a number that reads as 0 are skipped",
       "Sector: 0\nPort: lost\nWarps lead to: 1\n", ""},
      {"warp tokens", "Sector: 1\nWarps lead to: 1, 2,,2\t0 x7  ,3\n",
       "display 1 warp=1 warp=2 warp=2 warp=3\n"},
      {"two warp lines append", "Sector: 1\nWarps lead to: 2\nWarps lead to: 3\n",
       "display 1 warp=2 warp=3\n"},
      {"empty texts are texts", "Sector: 9\nPort: \nPlanet: \nFighters in sector: \n",
       "display 9 port=\"\" planet=\"\" fighters=\"\"\n"},
      {"a second port line is written too (the later one wins in the store)",
       "Sector: 9\nPort: A\nPort: B\n", "display 9 port=\"A\" port=\"B\"\n"},
      {"mine warning, rest ignored", "Sector: 2\n** WARNING! SECTOR IS MINED! ** boom\n",
       "display 2 mined\n"},
      {"the first other line ends the display and is consumed",
       "Sector: 2\nPort: P\nSector: 3\nPort: Q\n", "display 2 port=\"P\"\n"},
      {"a report heading right after a display is lost too",
       "Sector: 2\n*** Scout Report ***\nYour scout found a SECTOR MINE in sector 4\n"
       "*** End of Report ***\n",
       "display 2\n"},
      {"Other Ships: then a warp line", "Sector: 4\nOther Ships:\nWarps lead to: 4\n",
       "display 4 warp=4\n"},
      {"an empty ship line is stored", "Sector: 4\nOther Ships:\n\nA\nWarps lead to: 1\n",
       "display 4 ship[0]=\"\" ship[1]=\"A\" warp=1\n"},
      {"a ship line beginning with a form feed and Warp is stored cleaned",
       "Sector: 4\nOther Ships:\n\fWarp Drive\nWarps lead to: 1\n",
       "display 4 ship[0]=\"Warp Drive\" warp=1\n"},
      {"any Warp line stops the list; its numbers start at offset 15",
       "Sector: 4\nOther Ships:\nA\nWarpXXXXXXXXXXX7, 8\n",
       "display 4 ship[0]=\"A\" warp=7 warp=8\n"},
      {"a short Warp stopping line gives no warps",
       "Sector: 4\nOther Ships:\nA\nWarps: 5\nPort: after\n",
       "display 4 ship[0]=\"A\" port=\"after\"\n"},
      {"a stopping line of exactly fifteen bytes gives no warps",
       "Sector: 4\nOther Ships:\nWarps lead to:\n", "display 4\n"},
      {"the stopping line is used uncleaned", "Sector: 4\nOther Ships:\nWarps lead to: 3\f4\n",
       "display 4 warp=3\n"},
      {"20 ship lines, the 21st dropped, then the warp line matched by the display",
       "Sector: 4\nOther Ships:\n" + ships(21) + "Warps lead to: 4\n",
       "display 4" + ship_ops(20) + " warp=4\n"},
      {"a 22nd line is tried as a display line and ends the display",
       "Sector: 4\nOther Ships:\n" + ships(22) + "Warps lead to: 4\n",
       "display 4" + ship_ops(20) + "\n"},
      {"the last line without a line end is not a ship line", "Sector: 4\nOther Ships:\nA\nB",
       "display 4 ship[0]=\"A\"\n"},
      {"but its warps count when it is a warp line", "Sector: 4\nOther Ships:\nA\nWarps lead to: 6",
       "display 4 ship[0]=\"A\" warp=6\n"},
      {"Other Ships: as the last line", "Sector: 4\nOther Ships:\n", "display 4\n"},
      {"the last line without a line end is a display line", "Sector: 4\nPort: end",
       "display 4 port=\"end\"\n"},
      {"a second ship list writes its lines from the first slot",
       "Sector: 4\nOther Ships:\nA\nB\nC\nWarps lead to: 1\nOther Ships:\nX\nWarps lead to: 2\n",
       "display 4 ship[0]=\"A\" ship[1]=\"B\" ship[2]=\"C\" warp=1 ship[0]=\"X\" warp=2\n"},
      {"CR CR LF keeps one CR in the text", "Sector: 4\r\nPort: A\r\r\n",
       "display 4 port=\"A\\r\"\n"},
      {"a 0x1A ends the capture mid-line",
       "Sector: 4\nPort: ab\x1A"
       "cd\nPlanet: P\n",
       "display 4 port=\"ab\"\n"},
      {"a long port line is cut at 511 bytes and the rest ends the display",
       "Sector: 4\nPort: " + std::string(594, 'p') + "\nPlanet: kept out\n",
       "display 4 port=\"" + std::string(505, 'p') + "\"\n"},
      {"a NUL ends a text", std::string("Sector: 4\nPort: ab\0cd\nPlanet: P\n", 32),
       "display 4 port=\"ab\" planet=\"P\"\n"},
      {"many warps over two lines keep their order",
       "Sector: 4\nWarps lead to: " + numbers(1, 40) + "\nWarps lead to: " + numbers(41, 45) + "\n",
       "display 4" + warp_ops(1, 45) + "\n"},
      // A display far larger than any other: some 200 KiB of capture, and
      // 90000 bytes, three a warp, in its batch.
      {"a display of 30000 warps keeps their order",
       [] {
         std::string capture = "Sector: 4\n";
         // Makes 750 lines of 40 warps, the last from 29961 to 30000. The total must stay a
         // multiple of 40, or the last line would run past the warps expected. A line of
         // five-digit numbers is 293 bytes long, well below the 511 at which lines are cut.
         for (int first = 1; first <= 30000; first += 40) {
           capture += "Warps lead to: " + numbers(first, first + 39) + "\n";
         }
         return capture;
       }(),
       "display 4" + warp_ops(1, 30000) + "\n"},
      {"a display of a terminal's log, with colours and character set shifts",
       "\x1B[0m\x0F\x1B[1;32mSector\x1B[0m\x0F: \x1B[1;33m5\x0F"
       "001\r\n"
       "\x1B[32mPort\x1B[m\x0F: \x1B[1;36mBrimwell\x0E\x0F\r\x0F\n",
       "display 5001 port=\"Brimwell\"\n"},
  };
  for (const Case& c : cases) {
    // Each capture is read through batch_of() on its own, so no case depends on the one before it.
    // A mismatch is reported with its name and the loop goes on.
    EXPECT_EQ(batch_of(c.capture), c.batch) << c.name;
  }
}

// The parser itself, called at the line behind "Sector: N": it writes the
// display's operations and consumes the line that ends it.
TEST(SectorDisplayTest, TheParserConsumesTheLineThatEndsTheDisplay) {
  // Starts behind the "Sector: 7" line, because the caller has read that line already and passes
  // the number on.
  std::string capture = "Port: A\nWarps lead to: 2\nnot a display line\nnext\n";
  LineReader in(capture, 0, false);
  SectorBatch batch;
  parse_sector_display(7, in, batch);
  // The line that ended the display leaves no trace in the batch.
  EXPECT_EQ(describe_batch(batch.bytes()), "display 7 port=\"A\" warp=2\n");
  LineBuffer line;
  // Reading on from the same reader shows where the parser stopped. Had it left the ending line
  // unread, that line would come back here instead of "next"; had it read one line too many,
  // nothing would be left and the test would stop.
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(line.text(), "next");
}

// Through the plain reader into a store: a later display of a sector
// replaces everything known of it, and warps find the sectors displayed
// after them.
TEST(SectorDisplayTest, ALaterDisplayReplacesTheWholeRecord) {
  // The second display of sector 7 leaves out the planet, fighters, ships and mine warning that
  // the first one had, so anything kept from the old record would show. Empty lines part the
  // displays, as a "Sector:" line directly behind a display would be consumed as its end.
  std::string capture =
      "Sector: 7\nPort: Old\nPlanet: Old\nFighters in sector: 5\nOther Ships:\nA\nB\n"
      "Warps lead to: 1, 2\n** WARNING! SECTOR IS MINED! **\n\n"
      "Sector: 1\nWarps lead to: 7\n\n"
      "Sector: 7\nPort: New\nWarps lead to: 3\n\n";
  SectorStore store = store_from(capture);
  EXPECT_TRUE(verify_store(store));
  // The mark in "3?" stands for a target that has no record. Sector 2 is missing because being
  // named as a warp target, here by a display since replaced, does not make a sector known.
  EXPECT_EQ(describe_store(store), "1 warps=[7]\n7 port=\"New\" warps=[3?]\n");
  // These two checks stop the test before the last line could follow a null pointer.
  ASSERT_NE(store.find_sector(1), nullptr);
  ASSERT_NE(store.find_sector(1)->warps_head, nullptr);
  // Compares addresses, not numbers: the warp read between the two displays of sector 7 must lead
  // to the record that a lookup finds after the second.
  EXPECT_EQ(store.find_sector(1)->warps_head->target, store.find_sector(7));
}

TEST(SectorDisplayTest, WarpsResolveToSectorsDisplayedLater) {
  // Sector 2 has no record when the warp to it is read, yet it ends up resolved, while 3 is never
  // displayed and keeps its mark. The warp back from 2 to 1 covers a target that is known already.
  EXPECT_EQ(store_of("Sector: 1\nWarps lead to: 2, 3\n\nSector: 2\nWarps lead to: 1\n\n"),
            "1 warps=[2 3?]\n2 warps=[1]\n");
}

}  // namespace
