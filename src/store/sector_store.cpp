#include "store/sector_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "store/pool.h"

SectorNode* sector_head = nullptr;
SectorNode* sector_tail = nullptr;

namespace {

constexpr std::size_t NUMBER_SPACE = 65536;

// The record of each number while it is in the list.
std::array<SectorNode*, NUMBER_SPACE> sector_index{};
// For each number, the first of the warps that name it (linked through
// same_target_next/same_target_prev), whatever their target is.
std::array<WarpLink*, NUMBER_SPACE> warps_naming{};

Pool<SectorNode> record_pool;
Pool<WarpLink> warp_pool;

// The number of StoreLoading scopes open. While there is one, warps are in no
// ring and their targets are left as they are; the last one to close sets
// every target and ring from the index.
int open_loadings = 0;
// While loading, the last place in the list handed out.
std::uint64_t last_order = 0;

bool loading() { return open_loadings > 0; }

void link_into_ring(WarpLink* link) {
  link->same_target_prev = nullptr;
  link->same_target_next = warps_naming[link->target_number];
  if (link->same_target_next != nullptr) link->same_target_next->same_target_prev = link;
  warps_naming[link->target_number] = link;
}

WarpLink* new_warp(std::uint16_t target_number, SectorNode* target) {
  WarpLink* link = warp_pool.take();
  link->target_number = target_number;
  link->target = target;
  link->next = link->prev = nullptr;
  if (!loading()) link_into_ring(link);
  return link;
}

void release_warp(WarpLink* link) {
  if (loading()) {
    warp_pool.give(link);
    return;
  }
  if (link->same_target_prev != nullptr) {
    link->same_target_prev->same_target_next = link->same_target_next;
  } else {
    warps_naming[link->target_number] = link->same_target_next;
  }
  if (link->same_target_next != nullptr) {
    link->same_target_next->same_target_prev = link->same_target_prev;
  }
  warp_pool.give(link);
}

}  // namespace

SectorNode* find_sector(std::uint16_t number) { return sector_index[number]; }

SectorNode* new_sector(std::uint16_t number) {
  SectorNode* node = record_pool.take();
  // A recycled record comes back with null texts (delete_sector cleared them);
  // everything else is set afresh.
  node->number = number;
  node->next = nullptr;
  node->prev = sector_tail;
  node->visited = 0;
  node->mined = 0;
  node->warps_head = node->warps_tail = nullptr;
  sector_index[number] = node;
  if (loading()) {
    node->order = ++last_order;
    return node;
  }
  if (sector_tail != nullptr) {
    sector_tail->next = node;
  } else {
    sector_head = node;
  }
  sector_tail = node;
  resolve_warps_to(number, node);
  return node;
}

void resolve_warps_to(std::uint16_t number, SectorNode* node) {
  if (loading()) return;
  for (WarpLink* link = warps_naming[number]; link != nullptr; link = link->same_target_next) {
    link->target = node;
  }
}

void unlink_sector(SectorNode* node) {
  if (node->next != nullptr) node->next->prev = node->prev;
  if (node->prev != nullptr) node->prev->next = node->next;
  if (sector_head == node) sector_head = node->next;
  if (sector_tail == node) sector_tail = node->prev;
  if (sector_index[node->number] == node) sector_index[node->number] = nullptr;
}

void insert_sector(SectorNode* node, SectorNode* anchor) {
  node->prev = anchor->prev;
  node->next = anchor;
  if (anchor->prev != nullptr) {
    anchor->prev->next = node;
  } else {
    sector_head = node;
  }
  anchor->prev = node;
  sector_index[node->number] = node;
}

namespace {

// Releases `first` and the warps linked behind it.
void release_warps(WarpLink* first) {
  for (WarpLink* link = first; link != nullptr;) {
    WarpLink* following = link->next;
    release_warp(link);
    link = following;
  }
}

// Makes the record's texts null, keeping their storage, and clears its marks.
void empty_texts_and_marks(SectorNode* node) {
  node->port.clear();
  node->planet.clear();
  node->fighters.clear();
  node->ships.clear();
  node->visited = 0;
  node->mined = 0;
}

// Releases the record's warps and makes its texts null, keeping their storage.
void empty_record(SectorNode* node) {
  release_warps(node->warps_head);
  node->warps_head = node->warps_tail = nullptr;
  empty_texts_and_marks(node);
}

// Moves `node`, which is in the list, to its tail.
void move_to_tail(SectorNode* node) {
  if (loading()) {
    node->order = ++last_order;
    return;
  }
  if (node == sector_tail) return;
  unlink_sector(node);
  sector_index[node->number] = node;
  node->next = nullptr;
  node->prev = sector_tail;
  sector_tail->next = node;  // not null: the list held `node` and another record
  sector_tail = node;
}

}  // namespace

void delete_sector(SectorNode* node) {
  if (loading()) {
    sector_index[node->number] = nullptr;
  } else {
    unlink_sector(node);
  }
  for (WarpLink* link = loading() ? nullptr : warps_naming[node->number]; link != nullptr;
       link = link->same_target_next) {
    if (link->target == node) link->target = nullptr;
  }
  empty_record(node);
  record_pool.give(node);
}

SectorNode* renew_sector(SectorNode* node) {
  // delete_sector would null the targets that new_sector then points at the
  // record the pool hands back, which is this same record: both walks of the
  // warps that name the number cancel out and are skipped.
  move_to_tail(node);
  empty_record(node);
  return node;
}

SectorNode* renew_sector_for_display(SectorNode* node) {
  move_to_tail(node);
  empty_texts_and_marks(node);
  return node;
}

void replace_warps(SectorNode* node, std::span<const std::uint16_t> numbers) {
  // Every warp's target is the record of its number or null, whether the warp
  // is kept or made afresh, so keeping the warps that match at their place
  // gives the same list as releasing them all and adding every number. While
  // loading, when no target or ring is kept, any warp can take another number
  // where it stands, and only the count of warps can change.
  WarpLink* link = node->warps_head;
  std::size_t kept = 0;
  for (; link != nullptr && kept < numbers.size(); link = link->next, ++kept) {
    if (link->target_number == numbers[kept]) continue;
    if (!loading()) break;
    link->target_number = numbers[kept];
  }
  if (link != nullptr) {
    node->warps_tail = link->prev;
    if (link->prev != nullptr) {
      link->prev->next = nullptr;
    } else {
      node->warps_head = nullptr;
    }
    release_warps(link);
  }
  for (std::uint16_t number : numbers.subspan(kept)) add_warp(node, number);
}

namespace {

// Asks for the cache line at `address` in view of a write; a hint only.
inline void prefetch_line(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}

}  // namespace

void prefetch_record(const SectorNode* node) {
  if (node == nullptr) return;
  // The links and marks, and the texts up to the third ship line.
  prefetch_line(node);
  for (const Text* text : {&node->port, &node->planet, &node->fighters, &node->ships[0],
                           &node->ships[1], &node->ships[2]}) {
    prefetch_line(text);
  }
}

void prefetch_record_links(const SectorNode* node) {
  if (node == nullptr) return;
  if (!loading()) {
    prefetch_line(node->next);
    prefetch_line(node->prev);
  }
  prefetch_line(node->warps_head);
  prefetch_line(node->warps_tail);
}

void prefetch_record_warps(const SectorNode* node) {
  if (node == nullptr || node->warps_head == nullptr) return;
  // The first warp has arrived by now; the ones behind it are found only
  // through it. One step is a display's usual second warp; the pool hands
  // out a new record's warps one after the other, so the lines between the
  // first and the last warp usually hold the others.
  prefetch_line(node->warps_head->next);
  auto first = reinterpret_cast<std::uintptr_t>(node->warps_head);
  auto last = reinterpret_cast<std::uintptr_t>(node->warps_tail);
  constexpr std::uintptr_t LINE = 64;
  constexpr std::uintptr_t NEAR = 8 * LINE;
  if (last > first && last - first <= NEAR) {
    for (std::uintptr_t at = first + LINE; at < last; at += LINE) {
      prefetch_line(reinterpret_cast<const void*>(at));
    }
  }
}

void free_all_sectors() {
  // Every record and warp lives in the pools, so releasing the pools releases
  // the whole store, texts included, in time linear in its size.
  sector_index.fill(nullptr);
  warps_naming.fill(nullptr);
  sector_head = sector_tail = nullptr;
  record_pool.clear();
  warp_pool.clear();
}

void add_warp(SectorNode* node, std::uint16_t target_number) {
  WarpLink* link = new_warp(target_number, sector_index[target_number]);
  if (node->warps_head == nullptr) {
    node->warps_head = link;
  } else {
    node->warps_tail->next = link;
    link->prev = node->warps_tail;
  }
  node->warps_tail = link;
}

namespace {

// Links the records given to append() into the list in that order, from an
// empty list; finish() sets its tail.
class ListBuilder {
 public:
  ListBuilder() { sector_head = nullptr; }
  void append(SectorNode* node) {
    node->prev = last_;
    if (last_ != nullptr) {
      last_->next = node;
    } else {
      sector_head = node;
    }
    last_ = node;
  }
  void finish() {
    if (last_ != nullptr) last_->next = nullptr;
    sector_tail = last_;
  }

 private:
  SectorNode* last_ = nullptr;
};

}  // namespace

void sort_sectors() {
  if (loading()) {
    // Places handed out in number order put the records in that order.
    for (SectorNode* node : sector_index) {
      if (node != nullptr) node->order = ++last_order;
    }
    return;
  }
  // The index holds every listed record under its number, so walking it in
  // number order relinks the list in one pass.
  ListBuilder list;
  for (SectorNode* node : sector_index) {
    if (node != nullptr) list.append(node);
  }
  list.finish();
}

namespace {

// A record and its place in the list, for relinking the list in that order.
struct Placed {
  std::uint64_t order;
  SectorNode* node;
};

// Room for every record twice, for the sort at the end of loading, which
// must not fail: never more records than numbers.
std::array<Placed, NUMBER_SPACE> placed;
std::array<Placed, NUMBER_SPACE> placed_spare;
std::array<std::uint32_t, 65536> digit_starts;

// Sorts the first `count` of `placed` by order, least significant 16 bits
// first; places are unique and below 2^64, and the passes stop once every
// place has no bits left above the ones sorted.
std::span<Placed> sort_by_order(std::size_t count) {
  std::span<Placed> from(placed.data(), count);
  std::span<Placed> to(placed_spare.data(), count);
  std::uint64_t highest = 0;
  for (const Placed& p : from) highest = std::max(highest, p.order);
  for (unsigned shift = 0; shift < 64 && (highest >> shift) != 0; shift += 16) {
    digit_starts.fill(0);
    for (const Placed& p : from) ++digit_starts[(p.order >> shift) & 0xFFFF];
    std::uint32_t sum = 0;
    for (std::uint32_t& start : digit_starts) sum += std::exchange(start, sum);
    for (const Placed& p : from) to[digit_starts[(p.order >> shift) & 0xFFFF]++] = p;
    std::swap(from, to);
  }
  return from;
}

}  // namespace

StoreLoading::StoreLoading() {
  if (open_loadings++ > 0) return;
  // The records already listed keep their order ahead of any new place.
  last_order = 0;
  for (SectorNode* node = sector_head; node != nullptr; node = node->next) {
    node->order = ++last_order;
  }
}

StoreLoading::~StoreLoading() {
  if (--open_loadings > 0) return;
  // One pass over the index: every warp of every record gets its target and
  // its place in the ring of its number, and every record is noted with its
  // place in the list. The records lie in memory in no useful order, so the
  // walk fetches them, and then their first warps, a few numbers ahead.
  warps_naming.fill(nullptr);
  constexpr std::size_t RECORD_AHEAD = 16;
  constexpr std::size_t WARPS_AHEAD = 8;
  std::size_t count = 0;
  for (std::size_t number = 0; number < NUMBER_SPACE; ++number) {
    if (number + RECORD_AHEAD < NUMBER_SPACE) prefetch_line(sector_index[number + RECORD_AHEAD]);
    if (number + WARPS_AHEAD < NUMBER_SPACE) {
      if (const SectorNode* ahead = sector_index[number + WARPS_AHEAD]) {
        prefetch_line(ahead->warps_head);
      }
    }
    SectorNode* node = sector_index[number];
    if (node == nullptr) continue;
    placed[count++] = {node->order, node};
    for (WarpLink* link = node->warps_head; link != nullptr; link = link->next) {
      link->target = sector_index[link->target_number];
      link_into_ring(link);
    }
  }
  ListBuilder list;
  for (const Placed& p : sort_by_order(count)) list.append(p.node);
  list.finish();
}
