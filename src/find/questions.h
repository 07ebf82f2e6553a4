// What korvaxen-find's three questions find in a store, from the start of one
// search: every sector or pair, nearest first, then by sector number.
//
// The distance of a sector is the search's (chart/warp_search.h): the number
// of warps of the route that korvaxen-route prints to it, with the same
// sectors to avoid. A sector found is the end of that route, so it is never
// avoided itself, as korvaxen-route's <to> is not; a sector that the search
// does not reach is never found.
#pragma once

#include <cstdint>
#include <vector>

#include "chart/trade_letters.h"
#include "chart/warp_search.h"
#include "store/sector_store.h"
#include "trade_pattern.h"

// Two ports with a known warp from each to the other that trade against
// each other (trade_against in chart/trade_letters.h).
struct TradePair {
  std::uint16_t near = 0;  // the nearer of the two; of two as near, the lower number
  std::uint16_t far = 0;   // the other
  TradeLetters near_letters{};
  TradeLetters far_letters{};
};

// The sectors reached with a record whose port has trade letters that
// `pattern` matches, nearest first, then by number.
// REQUIRES: `reach` is a search of `store`. Raises std::bad_alloc.
std::vector<std::uint16_t> ports_trading(const SectorStore& store, const WarpReach& reach,
                                         const TradePattern& pattern);

// The trade pairs of `store` of which both sectors are reached, ordered by
// the distance of their nearer sector, then its number, then the other's
// number.
// REQUIRES: as for ports_trading. Raises std::bad_alloc.
std::vector<TradePair> trade_pairs(const SectorStore& store, const WarpReach& reach);

// The sectors reached that have no record: never displayed, and reached by
// a known warp (the "?" of the warp tree), nearest first, then by number.
// REQUIRES: as for ports_trading. Raises std::bad_alloc.
std::vector<std::uint16_t> unexplored_sectors(const SectorStore& store, const WarpReach& reach);
