// Dead ends, bubbles and back doors: against plain references that take
// every definition word for word on random maps (sectors never displayed,
// displays without warps, one-way warps, warps listed twice, warps of a
// sector to itself, sectors to avoid), and on a chain of 65535 sectors walked
// on a small stack.
#include "chart/hideouts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "chart/ties.h"
#include "platform/platform.h"
#include "support/capture_helpers.h"

namespace {

using Sectors = std::set<std::uint16_t>;

// The ties of `store` as the words define them: a known warp either way
// between two different sectors.
std::map<std::uint16_t, Sectors> reference_ties(const SectorStore& store) {
  // Numbers come from records and from warp targets alike, so parts_behind can look up any tied
  // sector with at() without it throwing.
  std::map<std::uint16_t, Sectors> ties;
  for (const SectorNode& sector : store.sectors()) {
    // Naming the key is enough to create an empty entry, which keeps a sector displayed without
    // warps in the map.
    ties[sector.number];
    for (const WarpLink* warp = sector.warps_head; warp != nullptr; warp = warp->next) {
      ties[warp->target_number];
      // A warp to itself adds no tie, though the sector keeps its entry. The sets absorb repeats:
      // 1 listing 2 twice and 2 listing 1 still give one tie on each side.
      if (warp->target_number == sector.number) continue;
      ties[sector.number].insert(warp->target_number);
      ties[warp->target_number].insert(sector.number);
    }
  }
  return ties;
}

// A missing record and a record with an empty warp list both count as not known.
bool known(const SectorStore& store, std::uint16_t number) {
  const SectorNode* sector = store.find_sector(number);
  return sector != nullptr && sector->warps_head != nullptr;
}

// The parts of the ties once `gate` is taken out that some sector tied to
// it is in.
std::vector<Sectors> parts_behind(const std::map<std::uint16_t, Sectors>& ties,
                                  std::uint16_t gate) {
  std::vector<Sectors> parts;
  // Starting with the gate already seen keeps the walk from crossing it, so what lies on its other
  // sides stays in separate parts.
  Sectors seen = {gate};
  for (std::uint16_t first : ties.at(gate)) {
    // An earlier walk already took this neighbour in. With gate 2 tied to 1 and 3, and 1 tied to
    // 3, there is one part {1, 3}, not two.
    if (seen.contains(first)) continue;
    Sectors part;
    std::vector<std::uint16_t> open = {first};
    seen.insert(first);
    while (!open.empty()) {
      std::uint16_t number = open.back();
      open.pop_back();
      part.insert(number);
      for (std::uint16_t other : ties.at(number)) {
        // Marking a sector when it is pushed, not when it is popped, puts it on the open list at
        // most once.
        if (seen.insert(other).second) open.push_back(other);
      }
    }
    parts.push_back(part);
  }
  return parts;
}

// bubbles() as the words say it, by trying every gate.
std::vector<std::pair<std::uint16_t, Sectors>> reference_bubbles(const SectorStore& store,
                                                                 const WarpReach& reach,
                                                                 std::size_t most) {
  auto ties = reference_ties(store);
  std::vector<std::pair<std::uint16_t, Sectors>> qualifying;
  for (const auto& [gate, tied] : ties) {
    // An unreached gate is skipped here, as the sort below asks for the distance of each gate.
    if (!reach.reaches(gate)) continue;
    for (const Sectors& part : parts_behind(ties, gate)) {
      bool all_known = std::ranges::all_of(part, [&](auto n) { return known(store, n); });
      // A part needs two sectors or more, all with known warps, and must not hold the start. When
      // the start is itself the gate, no part holds it, so each part behind it can qualify.
      if (part.size() >= 2 && part.size() <= most && all_known && !part.contains(reach.start())) {
        qualifying.emplace_back(gate, part);
      }
    }
  }
  std::vector<std::pair<std::uint16_t, Sectors>> listed;
  for (const auto& bubble : qualifying) {
    // A part lying wholly inside a larger qualifying one is dropped. On a chain 1 to 5 from 1 with
    // at most 3, gate 2 gives {3, 4, 5} and gate 3 gives {4, 5}; only the first stays. The strict
    // size test keeps a part from ruling itself out.
    bool inside = std::ranges::any_of(qualifying, [&](const auto& other) {
      return other.second.size() > bubble.second.size() &&
             std::ranges::includes(other.second, bubble.second);
    });
    if (!inside) listed.push_back(bubble);
  }
  std::ranges::sort(listed, [&](const auto& a, const auto& b) {
    // The smallest sector settles the order of parts behind one gate; those parts share no sector,
    // so no two entries compare equal.
    return std::tuple(reach.distance(a.first), a.first, *a.second.begin()) <
           std::tuple(reach.distance(b.first), b.first, *b.second.begin());
  });
  return listed;
}

std::vector<std::pair<std::uint16_t, Sectors>> as_sets(const std::vector<Bubble>& bubbles) {
  std::vector<std::pair<std::uint16_t, Sectors>> sets;
  for (const Bubble& bubble : bubbles) {
    // The conversion to a set would hide a wrong order, so it is checked first.
    EXPECT_TRUE(std::ranges::is_sorted(bubble.sectors));
    sets.emplace_back(bubble.gate, Sectors(bubble.sectors.begin(), bubble.sectors.end()));
  }
  return sets;
}

// One tie in either direction makes a dead end: a sector whose only warp leads to 5 stops being
// one when a third sector warps into it.
std::vector<std::uint16_t> reference_dead_ends(const SectorStore& store, const WarpReach& reach) {
  std::vector<std::uint16_t> found;
  for (const auto& [number, tied] : reference_ties(store)) {
    if (reach.reaches(number) && known(store, number) && tied.size() == 1) found.push_back(number);
  }
  // The map yields ascending numbers, and the stable sort keeps them so among sectors at one
  // distance.
  std::ranges::stable_sort(found, {}, [&](auto n) { return reach.distance(n); });
  return found;
}

// Sectors with a warp into `sector` that it does not return, in the order the store lists them.
std::vector<std::uint16_t> reference_back_doors(const SectorStore& store, std::uint16_t sector) {
  auto has_warp = [&](std::uint16_t from, std::uint16_t to) {
    const SectorNode* node = store.find_sector(from);
    for (const WarpLink* warp = node ? node->warps_head : nullptr; warp; warp = warp->next) {
      if (warp->target_number == to) return true;
    }
    return false;
  };
  std::vector<std::uint16_t> found;
  for (const SectorNode& node : store.sectors()) {
    if (node.number != sector && has_warp(node.number, sector) && !has_warp(sector, node.number)) {
      found.push_back(node.number);
    }
  }
  return found;
}

// A random map of sectors 1 to 24: most displayed with 0 to 4 warps (some to
// 25 to 27, never displayed, some to themselves, some twice), many warps
// back; a few sectors only a report names.
std::string random_capture(std::mt19937& random) {
  std::string capture;
  // Indexed by sector number; slot 0 stays unused.
  std::vector<std::vector<int>> warps(25);
  for (int number = 1; number <= 24; ++number) {
    unsigned count = random() % 5;
    for (unsigned i = 0; i < count; ++i) {
      int to = random() % 12 == 0 ? 25 + static_cast<int>(random() % 3)
                                  : 1 + static_cast<int>(random() % 24);
      warps[number].push_back(to);
      // Targets 25 to 27 have no slot, so the bound must be tested before the way back is added.
      // Ways back come on top of a sector's own draw, so a list can grow past 4.
      if (to <= 24 && random() % 3 != 0) warps[to].push_back(number);
    }
  }
  std::vector<int> order;
  for (int number = 1; number <= 24; ++number) order.push_back(number);
  std::shuffle(order.begin(), order.end(), random);
  for (int number : order) {
    if (random() % 10 == 0) continue;  // never displayed
    capture += "Sector: " + std::to_string(number) + "\n";
    // Leaving the line out gives a display without warps even where others warp to the sector.
    if (!warps[number].empty() && random() % 12 != 0) {
      capture += "Warps lead to:";
      for (int to : warps[number]) capture += ' ' + std::to_string(to);
      capture += "\n";
    }
    capture += "\n";
  }
  return capture;
}

TEST(HideoutsTest, RandomMapsAgainstTheDefinitions) {
  std::mt19937 random(30);
  for (int round = 0; round < 150; ++round) {
    std::string capture = random_capture(random);
    SectorStore store = store_from(capture);
    SectorSet avoid;
    for (int number = 1; number <= 24; ++number) {
      // Even rounds avoid nothing and draw no random number here.
      if (round % 2 == 1 && random() % 6 == 0) avoid.set(number);
    }
    // A few starts of each map: the ties are walked again from each.
    std::vector<std::uint16_t> starts;
    for (const SectorNode& sector : store.sectors()) starts.push_back(sector.number);
    std::shuffle(starts.begin(), starts.end(), random);
    starts.resize(std::min<std::size_t>(starts.size(), 5));
    for (std::uint16_t start : starts) {
      // Both sides are given the same reach, so a mismatch points at the hideouts and not at the
      // search.
      WarpReach reach = search_warps(store, start, avoid);
      std::string where = capture + "from " + std::to_string(start);
      EXPECT_EQ(dead_ends(store, reach), reference_dead_ends(store, reach)) << where;
      for (std::uint32_t most : {2u, 4u, 25u}) {
        EXPECT_EQ(as_sets(bubbles(store, reach, most)), reference_bubbles(store, reach, most))
            << where << " at most " << most;
      }
      EXPECT_EQ(back_doors(store, start), reference_back_doors(store, start)) << where;
    }
  }
}

TEST(HideoutsTest, TiesAreEverySectorOnceAndNoneToItself) {
  SectorStore store = store_from(
      "Sector: 1\nWarps lead to: 2, 2, 1, 65535\n\n"
      "Sector: 2\nWarps lead to: 1, 3\n\n"
      "Sector: 4\n\n");
  TieGraph ties(store);
  auto tied = [&](std::uint16_t number) {
    auto span = ties.ties(number);
    return Sectors(span.begin(), span.end());
  };
  // Counted on the span itself, since a set would hide 2 being listed twice.
  EXPECT_EQ(ties.ties(1).size(), 2u);
  EXPECT_EQ(tied(1), (Sectors{2, 65535}));
  EXPECT_EQ(tied(2), (Sectors{1, 3}));
  EXPECT_EQ(tied(3), (Sectors{2}));
  EXPECT_EQ(tied(65535), (Sectors{1}));
  EXPECT_TRUE(tied(4).empty());
  EXPECT_TRUE(ties.holds(4) && ties.holds(3) && ties.holds(65535));
  EXPECT_FALSE(ties.holds(5));
  EXPECT_TRUE(ties.warps_known(1));
  EXPECT_FALSE(ties.warps_known(3));  // never displayed
  EXPECT_FALSE(ties.warps_known(4));  // a display without warps
}

// Sectors 1 to 65535 in a chain, each with warps both ways to its
// neighbours.
const SectorStore& chain() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const SectorStore store = [] {
    std::string capture;
    // A 16-bit counter would wrap from 65535 to 0 and the loop would never end.
    for (std::uint32_t number = 1; number <= 65535; ++number) {
      capture += "Sector: " + std::to_string(number) + "\nWarps lead to:";
      if (number > 1) capture += ' ' + std::to_string(number - 1);
      if (number < 65535) capture += ' ' + std::to_string(number + 1);
      capture += "\n\n";
    }
    return store_from(capture);
  }();
  return store;
}

// Both ends are included; the wide counter lets `last` be 65535.
std::vector<std::uint16_t> run_of(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint16_t> numbers;
  for (std::uint32_t number = first; number <= last; ++number) {
    numbers.push_back(static_cast<std::uint16_t>(number));
  }
  return numbers;
}

TEST(HideoutsTest, AChainOfEveryNumberOnASmallStack) {
  // Building the chain here keeps the parsing of the capture off the small stack.
  const SectorStore& store = chain();
  struct Answers {
    std::vector<std::uint16_t> dead_ends_from_1;
    std::vector<Bubble> from_1;
    std::vector<Bubble> from_1_all;
    std::vector<Bubble> from_middle;
  } answers;
  // A recursion one call deep per sector would need megabytes of stack.
  std::optional<platform::Thread> thread = platform::Thread::start(128 << 10, [&] {
    WarpReach from_1 = search_warps(store, 1);
    answers.dead_ends_from_1 = dead_ends(store, from_1);
    answers.from_1 = bubbles(store, from_1, 25);
    answers.from_1_all = bubbles(store, from_1, 65535);
    answers.from_middle = bubbles(store, search_warps(store, 30000), 25);
  });
  ASSERT_TRUE(thread);
  // The checks below read what the thread wrote, so its work has to be over by this point.
  thread.reset();

  // The start counts too: sector 1 has the single tie 2, and at distance 0 it comes first.
  EXPECT_EQ(answers.dead_ends_from_1, (std::vector<std::uint16_t>{1, 65535}));
  ASSERT_EQ(answers.from_1.size(), 1u);
  // Gate 65510 cuts off 65511 to 65535, exactly 25 sectors. Gate 65509 would cut off 26, over the
  // limit, and later gates give runs inside this one.
  EXPECT_EQ(answers.from_1[0].gate, 65510);
  EXPECT_EQ(answers.from_1[0].sectors, run_of(65511, 65535));
  // Every sector but the start, behind it.
  ASSERT_EQ(answers.from_1_all.size(), 1u);
  EXPECT_EQ(answers.from_1_all[0].gate, 1);
  EXPECT_EQ(answers.from_1_all[0].sectors, run_of(2, 65535));
  // Both ends; the nearer first.
  ASSERT_EQ(answers.from_middle.size(), 2u);
  // Gate 26 is 29974 warps from 30000, gate 65510 is 35510 away.
  EXPECT_EQ(answers.from_middle[0].gate, 26);
  EXPECT_EQ(answers.from_middle[0].sectors, run_of(1, 25));
  EXPECT_EQ(answers.from_middle[1].gate, 65510);
  EXPECT_EQ(answers.from_middle[1].sectors, run_of(65511, 65535));
}

}  // namespace
