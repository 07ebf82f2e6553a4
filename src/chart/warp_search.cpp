/*
 * Breadth-first search over the warps, and the routes read back from it. search_warps fills three
 * records together: the order of reaching, each sector's predecessor and its distance. way_to then
 * walks the predecessors back to the start, and nearest_first sorts by the distances.
 */
#include "chart/warp_search.h"

#include <algorithm>
#include <cassert>

#include "chart/sort_by_key.h"

WarpReach::WarpReach(std::uint16_t start)
    : came_from_(SECTOR_NUMBERS, 0), distance_(SECTOR_NUMBERS, 0) {
  // Predecessor 0 marks a sector not reached, so the start is its own predecessor: no warp back
  // can reach it again.
  came_from_[start] = start;
  reached_.push_back(start);
}

std::vector<std::uint16_t> WarpReach::way_to(std::uint16_t number) const {
  assert(reaches(number));
  std::vector<std::uint16_t> way;
  // Distance counts warps: 3 warps pass through 4 sectors.
  way.reserve(distance_[number] + 1);
  for (; number != start(); number = came_from_[number]) way.push_back(number);
  way.push_back(start());
  std::reverse(way.begin(), way.end());
  return way;
}

std::vector<std::uint16_t> WarpReach::nearest_first() const {
  std::vector<std::uint16_t> ascending;
  ascending.reserve(reached_.size());
  for (std::uint32_t number = 1; number < came_from_.size(); ++number) {
    if (came_from_[number] != 0) ascending.push_back(static_cast<std::uint16_t>(number));
  }
  return nearest_first(ascending);
}

std::vector<std::uint16_t> WarpReach::nearest_first(std::span<const std::uint16_t> numbers) const {
  // The last sector reached is the farthest.
  std::vector<std::uint16_t> sorted(numbers.begin(), numbers.end());
  // Keys run from 0 to the farthest distance, hence the + 1.
  sort_by_key(sorted, distance_[reached_.back()] + 1, [this](std::uint16_t number) {
    assert(reaches(number));
    return distance_[number];
  });
  return sorted;
}

WarpReach search_warps(const SectorStore& store, std::uint16_t start, const SectorSet& avoid) {
  WarpReach reach(start);
  // The queue is the list of sectors reached: the first reaching of a sector
  // is the one kept, and the list holds them in order of distance.
  for (std::size_t next = 0; next < reach.reached_.size(); ++next) {
    std::uint16_t number = reach.reached_[next];
    // An avoided sector is still reached, so it can end a way but never lies in the middle; the
    // start is exempt.
    if (next > 0 && avoid[number]) continue;
    const SectorNode* sector = store.find_sector(number);
    if (sector == nullptr) continue;
    for (const WarpLink* warp = sector->warps_head; warp != nullptr; warp = warp->next) {
      std::uint16_t target = warp->target_number;
      if (reach.came_from_[target] != 0) continue;
      reach.came_from_[target] = number;
      reach.distance_[target] = reach.distance_[number] + 1;
      reach.reached_.push_back(target);
    }
  }
  return reach;
}
