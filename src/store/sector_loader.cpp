#include "store/sector_loader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <new>

#include "internal/record_prefetch.h"
#include "internal/store_storage.h"
#include "store/sector_batch.h"

// A part's own state; a line of its own each, since the parts are applied
// on several threads.
struct alignas(64) SectorLoader::Part {
  // The record that the display being applied fills.
  SectorNode* display = nullptr;
  std::size_t failed_at = 0;
};

namespace {

// How many displays ahead of the one being applied each stage of the
// prefetching works. Each stage follows pointers that the stage before it
// fetched a few displays earlier: the record (its links, mark and first
// texts), then its first and last warps, then the warp behind its first.
constexpr std::size_t RECORD_AHEAD = 12;
constexpr std::size_t WARPS_AHEAD = 6;
constexpr std::size_t MIDDLE_WARP_AHEAD = 3;
// How far ahead of its place the look-ahead asks for the batch's own bytes.
constexpr std::size_t BATCH_AHEAD = 2048;

// The displays of a batch ahead of the one being applied: it reads the batch
// on its own, in front of the loader, and keeps the numbers it met.
class DisplaysAhead {
 public:
  // Looks at the displays of `batch` whose part is `part`, from `offset` on.
  DisplaysAhead(const SectorLoader& loader, std::size_t part,
                const std::array<SectorNode*, SECTOR_NUMBERS>& index, std::string_view batch,
                std::size_t offset)
      : loader_(loader), part_(part), index_(index), batch_(batch), in_(batch, offset) {
    for (std::size_t i = 0; i < RECORD_AHEAD; ++i) meet_next();
  }

  // Call once each time a display has been applied.
  void step() {
    ++applied_;
    meet_next();
    if (const SectorNode* node = upcoming(applied_ + WARPS_AHEAD)) {
      prefetch_line(node->warps_head);
      prefetch_line(node->warps_tail);
    }
    if (const SectorNode* node = upcoming(applied_ + MIDDLE_WARP_AHEAD)) {
      if (node->warps_head != nullptr) prefetch_line(node->warps_head->next);
    }
  }

 private:
  // Reads on to the next display and asks for its record.
  void meet_next() {
    BatchOperation op;
    while (in_.next(op)) {
      if (op.op != BatchOp::DISPLAY) continue;
      in_.skip_display(op.length);
      // The batch came from another thread's cache, past this one's; a
      // look-ahead that jumps from display to display leaves the processor
      // nothing to guess from, so it is asked for the bytes ahead too.
      prefetch_line(batch_.data() + std::min(in_.offset() + BATCH_AHEAD, batch_.size() - 1));
      if (loader_.part_of(op.number) != part_) continue;
      numbers_[met_++ % numbers_.size()] = op.number;
      prefetch_record(index_[op.number]);
      return;
    }
  }

  // The record of display number `display` of the batch (counted from the
  // offset) when the look-ahead met it. The index is small enough to stay
  // in the cache.
  const SectorNode* upcoming(std::size_t display) const {
    if (display >= met_) return nullptr;
    return index_[numbers_[display % numbers_.size()]];
  }

  const SectorLoader& loader_;
  std::size_t part_;
  const std::array<SectorNode*, SECTOR_NUMBERS>& index_;
  std::string_view batch_;
  BatchReader in_;
  // The numbers of the last displays met, enough for every stage.
  std::array<std::uint16_t, 2 * RECORD_AHEAD> numbers_{};
  std::size_t met_ = 0;      // displays met by the look-ahead
  std::size_t applied_ = 0;  // displays applied by the loader
};

}  // namespace

SectorLoader::SectorLoader(SectorStore& store, std::size_t parts)
    : store_(store),
      storage_(*store.storage_),
      parts_(std::clamp<std::size_t>(parts, 1, MAX_PARTS)),
      part_state_(std::make_unique<Part[]>(parts_)) {
  if (storage_.pools.size() < parts_) storage_.pools.resize(parts_);
}

SectorLoader::~SectorLoader() { finish(); }

SectorNode* SectorLoader::find_sector(std::uint16_t number) const { return storage_.index[number]; }

std::size_t SectorLoader::failed_at(std::size_t part) const { return part_state_[part].failed_at; }

SectorNode* SectorLoader::new_sector(std::size_t part, std::uint16_t number) {
  assert(number != 0 && find_sector(number) == nullptr);
  SectorNode* node = storage_.pools[part].records.take();
  node->number = number;
  storage_.index[number] = node;
  return node;
}

void SectorLoader::renew_sector(std::size_t part, SectorNode* node) {
  // The warps that led to the record lead to it still: it stays where it is
  // in memory.
  auto& warps = storage_.pools[part].warps;
  for (WarpLink* link = node->warps_head; link != nullptr;) {
    WarpLink* following = link->next;
    warps.give(link);
    link = following;
  }
  node->warps_head = node->warps_tail = nullptr;
  node->port.clear();
  node->planet.clear();
  node->fighters.clear();
  node->ships.clear();
  node->mined = 0;
}

void SectorLoader::add_warp(std::size_t part, SectorNode* node, std::uint16_t target_number) {
  assert(target_number != 0);
  WarpLink* link = storage_.pools[part].warps.take();
  link->target_number = target_number;
  link->next = nullptr;
  link->prev = node->warps_tail;
  if (node->warps_tail != nullptr) {
    node->warps_tail->next = link;
  } else {
    node->warps_head = link;
  }
  node->warps_tail = link;
}

void SectorLoader::apply(std::string_view batch, std::size_t offset) {
  for (std::size_t part = 0; part < parts_; ++part) apply_part(part, batch, offset);
}

void SectorLoader::apply_part(std::size_t part, std::string_view batch, std::size_t offset) {
  Part& mine = part_state_[part];
  BatchReader in(batch, offset);
  DisplaysAhead ahead(*this, part, storage_.index, batch, offset);
  BatchOperation op;
  // Each part looks up and creates only the records of its own numbers.
  auto find_or_create = [&](std::uint16_t number) {
    SectorNode* node = find_sector(number);
    return node != nullptr ? node : new_sector(part, number);
  };
  for (std::size_t at = in.offset(); in.next(op); at = in.offset()) {
    // The display-ops go with their DISPLAY, to the part of its number.
    if ((op.op == BatchOp::DISPLAY || op.op >= BatchOp::REPORT_SECTOR) &&
        part_of(op.number) != part) {
      if (op.op == BatchOp::DISPLAY) in.skip_display(op.length);
      continue;
    }
    try {
      switch (op.op) {
        case BatchOp::DISPLAY: {
          SectorNode* old = find_sector(op.number);
          if (old != nullptr) {
            renew_sector(part, old);
            mine.display = old;
          } else {
            mine.display = new_sector(part, op.number);
          }
          ahead.step();
          break;
        }
        case BatchOp::PORT:
          mine.display->port.assign(op.text);
          break;
        case BatchOp::PLANET:
          mine.display->planet.assign(op.text);
          break;
        case BatchOp::FIGHTERS:
          mine.display->fighters.assign(op.text);
          break;
        case BatchOp::SHIP:
          mine.display->ships.slot(op.slot).assign(op.text);
          break;
        case BatchOp::MINED:
          mine.display->mined = FLAG_ON;
          break;
        case BatchOp::WARP:
          add_warp(part, mine.display, op.number);
          break;
        case BatchOp::REPORT_SECTOR:
          find_or_create(op.number);
          break;
        case BatchOp::REPORT_MINE:
          find_or_create(op.number)->mined = FLAG_ON;
          break;
        case BatchOp::REPORT_FIGHTERS:
          find_or_create(op.number)->fighters.assign(op.text);
          break;
        case BatchOp::REPORT_PLANET: {
          SectorNode* node = find_or_create(op.number);
          if (node->planet.is_null()) node->planet.assign(op.text);
          break;
        }
        case BatchOp::REPORT_PORT: {
          SectorNode* node = find_or_create(op.number);
          if (node->port.is_null()) node->port.assign(op.text);
          break;
        }
      }
    } catch (const std::bad_alloc&) {
      mine.failed_at = at;
      throw;
    }
  }
}

void SectorLoader::finish() {
  if (finished_) return;
  finished_ = true;
  // One walk over the index in number order gives every warp its target and
  // links the list in ascending order of number: the one place where the
  // list is ordered, so a store is in that order whenever anyone but a
  // loader sees it. The records lie in memory in no
  // such order, so the walk asks for them, and then for their first warps,
  // a few records ahead.
  const auto& index = storage_.index;
  constexpr std::size_t RECORDS_AHEAD = 16;
  constexpr std::size_t FIRST_WARPS_AHEAD = 8;
  std::array<SectorNode*, RECORDS_AHEAD> ahead{};
  std::size_t met = 0;
  std::uint32_t next = 0;
  auto meet = [&] {
    while (next < SECTOR_NUMBERS) {
      if (SectorNode* node = index[next++]) {
        prefetch_line(node);
        ahead[met++ % RECORDS_AHEAD] = node;
        return;
      }
    }
  };
  for (std::size_t i = 0; i < RECORDS_AHEAD; ++i) meet();
  SectorNode* last = nullptr;
  for (std::size_t done = 0; done < met; ++done) {
    SectorNode* node = ahead[done % RECORDS_AHEAD];
    meet();
    if (done + FIRST_WARPS_AHEAD < met) {
      prefetch_line(ahead[(done + FIRST_WARPS_AHEAD) % RECORDS_AHEAD]->warps_head);
    }
    for (WarpLink* link = node->warps_head; link != nullptr; link = link->next) {
      link->target = index[link->target_number];
    }
    node->prev = last;
    if (last != nullptr) {
      last->next = node;
    } else {
      store_.head_ = node;
    }
    last = node;
  }
  if (last != nullptr) {
    last->next = nullptr;
  } else {
    store_.head_ = nullptr;
  }
  store_.tail_ = last;
  store_.size_ = met;
}
