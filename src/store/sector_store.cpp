#include "store/sector_store.h"

#include <utility>

#include "internal/record_prefetch.h"
#include "internal/store_storage.h"

SectorStore::SectorStore() : storage_(std::make_unique<Storage>()) {}
SectorStore::SectorStore(SectorStore&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)),
      tail_(std::exchange(other.tail_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      storage_(std::move(other.storage_)) {}

SectorStore& SectorStore::operator=(SectorStore&& other) noexcept {
  if (this != &other) {
    head_ = std::exchange(other.head_, nullptr);
    tail_ = std::exchange(other.tail_, nullptr);
    size_ = std::exchange(other.size_, 0);
    storage_ = std::move(other.storage_);
  }
  return *this;
}

// The pools own every record and warp, so releasing them releases the whole
// store, texts included, in time linear in its size.
SectorStore::~SectorStore() = default;

void SectorStore::free_all_sectors() {
  head_ = tail_ = nullptr;
  size_ = 0;
  // The storage itself stays where it is, emptied: only the records and
  // warps go back to the system.
  storage_->index.fill(nullptr);
  storage_->pools.clear();
}

SectorNode* SectorStore::find_sector(std::uint16_t number) const { return storage_->index[number]; }

// The list is in number order, not in memory order, so the walk asks ahead
// for what it is about to reach: RECORDS_AHEAD records ahead for their
// lines, and WARPS_AHEAD records ahead, where those lines have arrived, for
// their first and last warps. Both look-aheads run through the index from
// the head's number on, and each step looks at no more than PROBES numbers,
// so a walk stays linear in its records however sparse they are: in a
// sparse store the look-aheads fall behind, which costs nothing but the hint.
namespace {
constexpr std::size_t RECORDS_AHEAD = 16;
constexpr std::size_t WARPS_AHEAD = 8;
constexpr std::size_t PROBES = 16;

// The next record at or after `number` in the index, within PROBES numbers;
// `number` moves on behind it.
const SectorNode* next_in_index(const std::array<SectorNode*, SECTOR_NUMBERS>& index,
                                std::uint32_t& number) {
  for (std::size_t probe = 0; probe < PROBES && number < SECTOR_NUMBERS; ++probe) {
    if (const SectorNode* node = index[number++]) return node;
  }
  return nullptr;
}
}  // namespace

SectorStore::Sectors::Iterator::Iterator(const SectorStore* store, const SectorNode* node)
    : node_(node), store_(store) {
  if (node_ == nullptr) return;
  records_ahead_ = warps_ahead_ = node_->number;
  for (std::size_t i = 0; i < RECORDS_AHEAD; ++i) {
    prefetch_record(next_in_index(store_->storage_->index, records_ahead_));
    if (i < WARPS_AHEAD) next_in_index(store_->storage_->index, warps_ahead_);
  }
}

SectorStore::Sectors::Iterator& SectorStore::Sectors::Iterator::operator++() {
  node_ = node_->next;
  if (node_ != nullptr) look_ahead();
  return *this;
}

void SectorStore::Sectors::Iterator::look_ahead() {
  prefetch_record(next_in_index(store_->storage_->index, records_ahead_));
  if (const SectorNode* node = next_in_index(store_->storage_->index, warps_ahead_)) {
    prefetch_line(node->warps_head);
    prefetch_line(node->warps_tail);
  }
}
