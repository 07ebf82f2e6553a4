// The sector lines of a route.
#include "chart/sector_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/capture_helpers.h"

namespace {

// Numbers are padded with zeros to three digits, then with spaces to seven columns: 50 gives "050"
// and four spaces, 65535 gives two. With nothing to note the line ends at the number, with no
// spaces behind it. Notes come as mines, fighters, port, even for sector 50, whose capture shows
// the fighters first.
TEST(SectorLineTest, TheNumberThenFromTheEighthColumnWhatIsKnown) {
  SectorStore store = store_from(
      "Sector: 7\nWarps lead to: 8\n\n"
      "Sector: 50\nFighters in sector: 300 (Iron Pact) [Offensive]\n"
      "** WARNING! SECTOR IS MINED! **\nPort: Alder Post, Class 2 (BSB)\nWarps lead to: 7\n\n"
      "Sector: 214\nPort: \nPlanet: Kettle (M)\nWarps lead to: 7\n\n"
      "Sector: 4021\n** WARNING! SECTOR IS MINED! **\nWarps lead to: 7\n\n"
      "Sector: 65535\nFighters in sector: \nWarps lead to: 7\n\n");
  const std::pair<std::uint16_t, std::string> lines[] = {
      {7, "007\n"},
      {50,
       "050    mined; fighters: 300 (Iron Pact) [Offensive]; port: Alder Post, Class 2 (BSB)\n"},
      // A planet is no note; a port line with nothing behind its label is.
      {214, "214    port\n"},
      {4021, "4021   mined\n"},
      {65535, "65535  fighters\n"},
  };
  for (const auto& [number, line] : lines) {
    EXPECT_EQ(sector_line(number, store.find_sector(number)), line) << number;
  }
  // A null record means unexplored, unlike sector 7 above, which has a record with nothing to
  // note.
  EXPECT_EQ(sector_line(8, nullptr), "008    unexplored\n");
  EXPECT_EQ(sector_line(60000, nullptr), "60000  unexplored\n");
}

}  // namespace
