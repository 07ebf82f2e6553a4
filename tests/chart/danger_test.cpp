// Whose fighters are the player's, which sectors --safe avoids.
#include "chart/danger.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/capture_helpers.h"

namespace {

// The match is on the exact lower-case wording inside its parentheses: "(yours)" counts with no
// number or mode around it, while "25 yours", "(Yours)" and "(belong to your corp)" do not. An
// empty text is not the player's.
TEST(DangerTest, ThePlayersFightersSayYoursOrYourCorp) {
  const std::pair<const char*, bool> texts[] = {
      {"25 (yours) [Defensive]", true},
      {"45 (belong to your Corp) [Defensive]", true},
      {"(yours)", true},
      {"1,500 (Rogue Mercenaries) [Offensive]", false},
      {"300 (Iron Pact) [Offensive]", false},
      {"", false},
      {"25 yours [Defensive]", false},
      {"25 (Yours) [Defensive]", false},
      {"45 (belong to your corp)", false},
      {"45 (belong to Corp)", false},
  };
  for (auto [text, players] : texts) EXPECT_EQ(fighters_are_players(text), players) << text;
}

TEST(DangerTest, SafeAvoidsMinesAndFightersNotThePlayers) {
  // Sector 5 holds the Corp's fighters and is not dangerous. Sector 6 has a fighters line with
  // nothing behind its label, so nobody's name clears it and it counts as dangerous. Sector 7 is
  // dangerous for its mines although the fighters are the player's own.
  SectorStore store = store_from(
      "Sector: 1\nWarps lead to: 2\n\n"
      "Sector: 2\n** WARNING! SECTOR IS MINED! **\nWarps lead to: 3\n\n"
      "Sector: 3\nFighters in sector: 300 (Iron Pact) [Offensive]\nWarps lead to: 4\n\n"
      "Sector: 4\nFighters in sector: 25 (yours) [Defensive]\nWarps lead to: 5\n\n"
      "Sector: 5\nFighters in sector: 10 (belong to your Corp) [Toll]\nWarps lead to: 6\n\n"
      "Sector: 6\nFighters in sector: \nWarps lead to: 7\n\n"
      "Sector: 7\nFighters in sector: 25 (yours) [Defensive]\n"
      "** WARNING! SECTOR IS MINED! **\nWarps lead to: 1\n\n"
      "Sector: 8\nPort: Fort, Class 1 (BBS)\nPlanet: Home (M)\nWarps lead to: 1\n\n");
  std::vector<std::uint16_t> dangerous;
  for (const SectorNode& sector : store.sectors()) {
    if (is_dangerous(sector)) dangerous.push_back(sector.number);
  }
  EXPECT_EQ(dangerous, (std::vector<std::uint16_t>{2, 3, 6, 7}));

  // Sector 9 has no record in the store, yet naming it is enough to have it avoided.
  const std::uint16_t named[] = {1, 9};
  SectorSet safe = sectors_to_avoid(store, named, true);
  SectorSet plain = sectors_to_avoid(store, named, false);
  // The named and the dangerous sectors are joined: with the flag on, 1, 2, 3, 6, 7 and 9 are set,
  // without it only 1 and 9.
  for (std::uint16_t number = 1; number <= 10; ++number) {
    bool is_named = number == 1 || number == 9;
    bool is_danger = number == 2 || number == 3 || number == 6 || number == 7;
    EXPECT_EQ(safe[number], is_named || is_danger) << number;
    EXPECT_EQ(plain[number], is_named) << number;
  }
}

}  // namespace
