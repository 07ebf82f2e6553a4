#include "chart/ties.h"

bool warps_known(const SectorNode* sector) {
  return sector != nullptr && sector->warps_head != nullptr;
}

TieGraph::TieGraph(const SectorStore& store)
    : flags_(SECTOR_NUMBERS, 0), first_(SECTOR_NUMBERS + 1, 0) {
  // One walk through the store's records, which lie all over memory; the
  // rest works on the warps as plain numbers, one after the other.
  struct Warp {
    std::uint16_t from;
    std::uint16_t to;
  };
  std::vector<Warp> warps;
  for (const SectorNode& sector : store.sectors()) {
    flags_[sector.number] |= HOLDS;
    if (::warps_known(&sector)) flags_[sector.number] |= KNOWN;
    for (const WarpLink* warp = sector.warps_head; warp != nullptr; warp = warp->next) {
      if (warp->target_number != sector.number)
        warps.push_back({sector.number, warp->target_number});
    }
  }
  // Each warp counts once at either end, then fills its place at both.
  for (const Warp& warp : warps) {
    flags_[warp.to] |= HOLDS;
    ++first_[warp.from + 1];
    ++first_[warp.to + 1];
  }
  for (std::size_t number = 1; number < first_.size(); ++number) {
    first_[number] += first_[number - 1];
  }
  std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
  tied_.resize(first_.back());
  for (const Warp& warp : warps) {
    tied_[next[warp.from]++] = warp.to;
    tied_[next[warp.to]++] = warp.from;
  }

  // Each sector's ties once: the game may list a warp twice, and a warp back
  // ties the same two sectors again. `seen_by[m]` is the last sector whose
  // ties held m (no sector is numbered 0). The lists close up as they go.
  std::vector<std::uint16_t> seen_by(SECTOR_NUMBERS, 0);
  std::uint32_t kept = 0;
  std::uint32_t start = 0;
  for (std::size_t number = 0; number < SECTOR_NUMBERS; ++number) {
    std::uint32_t end = first_[number + 1];
    first_[number] = kept;
    for (std::uint32_t i = start; i < end; ++i) {
      std::uint16_t other = tied_[i];
      if (seen_by[other] == number) continue;
      seen_by[other] = static_cast<std::uint16_t>(number);
      tied_[kept++] = other;
    }
    start = end;
  }
  first_[SECTOR_NUMBERS] = kept;
  tied_.resize(kept);
}
