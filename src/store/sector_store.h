// The sector store: everything a run learns from a capture.
//
// The store is one global doubly linked list of SectorNode records, the
// SectorList, reached through `sector_head` and `sector_tail` (both null
// exactly when the list is empty). The list owns its records; each record owns
// its texts, its ship lines and the WarpLink records of the warps that lead out
// of it. A WarpLink's `target` is a plain reference to the record whose number
// equals its `target_number`, or null while no such record is in the list; the
// store keeps that reference valid as records come and go (from the end of a
// StoreLoading on, when one was open; see there).
//
// Sector numbers are 16-bit and never 0 (the capture reader ignores every
// number that reads as 0). No two records in the list share a number: callers
// look a number up with find_sector before they create a record for it.
//
// A pointer to a record stays good until that record is deleted (by
// delete_sector or free_all_sectors); a pointer to a WarpLink until the record
// that owns it is deleted.
//
// Storage that cannot be had raises std::bad_alloc; the store is left
// consistent (nothing half-linked), and the run sequence turns the exception
// into the "Out of memory" failure.
//
// Lookups go through an index by number, and each number keeps the list of the
// warps that name it, so every operation below costs O(1) plus the warps that
// it must touch; released records and warps are recycled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "store/ship_slots.h"
#include "store/text.h"

struct SectorNode;

// One warp out of a sector.
struct WarpLink {
  std::uint16_t target_number = 0;  // as the capture gave it; never 0
  SectorNode* target = nullptr;     // the record of that number, or null
  WarpLink* next = nullptr;         // next warp of the same sector
  WarpLink* prev = nullptr;         // previous warp of the same sector
  // The store's own: the ring of warps that name the same target number.
  WarpLink* same_target_next = nullptr;
  WarpLink* same_target_prev = nullptr;
};

// The record of one sector. The members that a display touches come first:
// links and marks in the first cache line, then one line per text in the
// order that a display usually has them, so that replacing a record touches
// a run of consecutive lines that can all be fetched at once.
struct alignas(64) SectorNode {
  std::uint16_t number = 0;
  std::uint8_t visited = 0;  // warp tree mark: 0 or 255
  std::uint8_t mined = 0;    // 0 or 255
  SectorNode* next = nullptr;
  SectorNode* prev = nullptr;
  WarpLink* warps_head = nullptr;
  WarpLink* warps_tail = nullptr;
  // The store's own: within a StoreLoading, the record's place in the list
  // (a later record has a greater one).
  std::uint64_t order = 0;
  Text port;
  Text planet;
  Text fighters;
  // Filled from the first slot upward; the first null slot ends the list.
  ShipSlots ships;
};

inline constexpr std::uint8_t FLAG_ON = 255;

// The SectorList.
extern SectorNode* sector_head;
extern SectorNode* sector_tail;

// Returns the record numbered `number`, or null. Changes nothing.
SectorNode* find_sector(std::uint16_t number);

// Appends an empty record numbered `number` at the tail of the list and points
// every stored warp that names the number at it. Returns the record.
// REQUIRES: number != 0 and no record with that number is in the list.
// Raises std::bad_alloc when no storage is left (the list is then unchanged).
SectorNode* new_sector(std::uint16_t number);

// Points every stored warp whose target_number is `number` at `node`. Within
// a StoreLoading it does nothing: its end sets every target.
void resolve_warps_to(std::uint16_t number, SectorNode* node);

// Takes `node` out of the list (sector_head/sector_tail follow). The record's
// own next/prev are left as they were. REQUIRES: node is in the list, and no
// StoreLoading is open.
void unlink_sector(SectorNode* node);

// Links `node`, which is in no list, in directly before `anchor`.
// REQUIRES: anchor is in the list, and no StoreLoading is open.
void insert_sector(SectorNode* node, SectorNode* anchor);

// Takes `node` out of the list, clears the target of every warp that led to
// it, and releases the record with its texts and warps. `node` must not be
// used afterwards. REQUIRES: node is in the list.
void delete_sector(SectorNode* node);

// Leaves the store exactly as delete_sector(node) followed by
// new_sector(node->number) would, without releasing the record: `node` moves
// to the tail of the list, its texts become null (keeping their storage), its
// warps are released and its marks cleared. The warps that name its number
// keep pointing at it. Returns `node`. REQUIRES: node is in the list.
// A display that replaces its sector's record goes this way: it touches only
// the record, its list neighbours and its own warps.
SectorNode* renew_sector(SectorNode* node);

// renew_sector for a display, which sets the record's warps itself once it
// has read them all: the record keeps its warps until the replace_warps that
// must follow, before any other change to the store. Together they leave the
// store exactly as renew_sector and an add_warp for each number would.
SectorNode* renew_sector_for_display(SectorNode* node);

// Makes `numbers` the warps of `node`, in that order: the store ends exactly
// as releasing the record's warps and then calling add_warp for each number
// would leave it. The warps that already stand at their place keep their
// storage and their place among the warps that name their number, so a
// display that shows its sector's warps again touches no other record's warp.
// Within a StoreLoading, every warp keeps its storage and place as far as the
// new count of warps goes, whatever its number was.
// Raises std::bad_alloc (the warps that were added stay). REQUIRES: every
// number != 0.
void replace_warps(SectorNode* node, std::span<const std::uint16_t> numbers);

// Hints for a caller that is about to renew `node` (null is allowed): each
// asks the processor to start loading what renew_sector and the filling of
// the record will touch, and changes nothing. At 65535 sectors the store is
// far larger than the cache, so these loads, not instructions, decide the
// time of a display. Call them in this order with some other work between
// them, since each follows pointers that the one before it fetched.
void prefetch_record(const SectorNode* node);        // the record's own lines
void prefetch_record_links(const SectorNode* node);  // its list neighbours, first and last warp
void prefetch_record_warps(const SectorNode* node);  // the warps behind its first

// Deletes every record and releases all storage the store holds; the list is
// empty afterwards.
void free_all_sectors();

// Appends a warp to `target_number` to `node`'s warp list, its target already
// set when that sector has a record. Repeated numbers give repeated warps.
// REQUIRES: target_number != 0. Raises std::bad_alloc (nothing appended).
void add_warp(SectorNode* node, std::uint16_t target_number);

// Relinks the list into ascending order of number. Only next/prev and the list
// ends change; no record moves in memory, so every target stays valid.
void sort_sectors();

// A scope in which the store takes a capture's records and warps without
// keeping warp targets or list links: while any StoreLoading is alive, a
// warp's `target` may be stale or null, no warp is in the ring of the warps
// that name its number, and the list (sector_head, sector_tail and every
// record's next and prev) is not to be walked; each record's place in it is
// kept as a number instead. Every operation above but unlink_sector and
// insert_sector may be used, with the effects documented. When the last
// StoreLoading ends, one pass over the store sets every target and ring and
// relinks the list in the order kept (O(65536 + records + warps); nothing can
// fail), so the store is then exactly as it would be had no StoreLoading been
// opened.
//
// The scan of a capture holds one: most of its displays either change their
// sector's warps or create a record that earlier warps name, and keeping the
// targets up to date on the way touched the warps of other sectors, scattered
// over the whole store, for every such display; moving a renewed record to
// the tail touched its two list neighbours, scattered as well.
class StoreLoading {
 public:
  StoreLoading();
  ~StoreLoading();
  StoreLoading(const StoreLoading&) = delete;
  StoreLoading& operator=(const StoreLoading&) = delete;
};
