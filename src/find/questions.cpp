#include "questions.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "chart/two_way_warps.h"

namespace {

std::optional<TradeLetters> letters_of(const SectorNode* sector) {
  if (sector == nullptr || sector->port.is_null()) return std::nullopt;
  return trade_letters(sector->port.view());
}

}  // namespace

std::vector<std::uint16_t> ports_trading(const SectorStore& store, const WarpReach& reach,
                                         const TradePattern& pattern) {
  // Through the store's list, in ascending order of number: its records
  // one after the other in memory are quicker to read than by number in
  // the order of distance.
  std::vector<std::uint16_t> found;
  for (const SectorNode& sector : store.sectors()) {
    if (!reach.reaches(sector.number)) continue;
    std::optional<TradeLetters> letters = letters_of(&sector);
    if (letters && pattern.matches(*letters)) found.push_back(sector.number);
  }
  return reach.nearest_first(found);
}

std::vector<TradePair> trade_pairs(const SectorStore& store, const WarpReach& reach) {
  // A sector's place in the order of the results: the nearer of two is the
  // one with the smaller place.
  std::vector<std::uint16_t> nearest = reach.nearest_first();
  std::vector<std::uint32_t> place(SECTOR_NUMBERS, 0);
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    place[nearest[i]] = static_cast<std::uint32_t>(i);
  }

  std::vector<TradePair> pairs;
  for (const TwoWayWarp& warp : two_way_warps(store)) {
    if (!reach.reaches(warp.lower) || !reach.reaches(warp.higher)) continue;
    std::optional<TradeLetters> lower = letters_of(store.find_sector(warp.lower));
    std::optional<TradeLetters> higher = letters_of(store.find_sector(warp.higher));
    if (!lower || !higher || !trade_against(*lower, *higher)) continue;
    if (place[warp.lower] < place[warp.higher]) {
      pairs.push_back({warp.lower, warp.higher, *lower, *higher});
    } else {
      pairs.push_back({warp.higher, warp.lower, *higher, *lower});
    }
  }
  // The pairs of each sector are in ascending order of the other's number,
  // those with a lower one first: the order of two_way_warps. Keeping it, by
  // the nearer's place.
  std::stable_sort(pairs.begin(), pairs.end(), [&place](const TradePair& a, const TradePair& b) {
    return place[a.near] < place[b.near];
  });
  return pairs;
}

std::vector<std::uint16_t> unexplored_sectors(const SectorStore& store, const WarpReach& reach) {
  std::vector<std::uint16_t> found;
  for (std::uint16_t number : reach.nearest_first()) {
    if (store.find_sector(number) == nullptr) found.push_back(number);
  }
  return found;
}
