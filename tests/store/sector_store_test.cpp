#include "store/sector_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "internal/pool.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"
#include "support/store_helpers.h"

namespace {

// The numbers along the list's next links.
std::vector<unsigned> list_numbers(const SectorStore& store) {
  std::vector<unsigned> numbers;
  for (const SectorNode* node = store.sector_head(); node != nullptr; node = node->next) {
    numbers.push_back(node->number);
  }
  return numbers;
}

// The numbers as the store's own walk gives them; once the list is sorted
// that walk looks ahead through the index, and must still follow the links.
std::vector<unsigned> walked_numbers(const SectorStore& store) {
  std::vector<unsigned> numbers;
  for (const SectorNode& node : store.sectors()) numbers.push_back(node.number);
  return numbers;
}

TEST(SectorStoreTest, AnEmptyStoreHoldsNothing) {
  SectorStore store;
  EXPECT_EQ(store.find_sector(1), nullptr);
  EXPECT_EQ(store.find_sector(65535), nullptr);
  EXPECT_EQ(store.sector_head(), nullptr);
  EXPECT_EQ(store.sector_tail(), nullptr);
  EXPECT_EQ(store.size(), 0u);
  EXPECT_TRUE(store.sectors().begin() == store.sectors().end());
  store.sort_sectors();
  EXPECT_EQ(store.sector_head(), nullptr);
  EXPECT_EQ(store.sector_tail(), nullptr);
  // A loader that adds nothing gives it back as empty.
  { SectorLoader loader(store, SectorLoader::MAX_PARTS); }
  EXPECT_EQ(store.sector_head(), nullptr);
  EXPECT_EQ(store.sector_tail(), nullptr);
  EXPECT_TRUE(verify_store(store));
}

TEST(SectorStoreTest, NewSectorsStandAtTheTailInCreationOrder) {
  SectorStore store;
  SectorNode* first = nullptr;
  {
    SectorLoader loader(store);
    first = loader.new_sector(5);
    EXPECT_EQ(first->number, 5);
    EXPECT_EQ(loader.find_sector(5), first);
  }
  EXPECT_EQ(store.sector_head(), first);
  EXPECT_EQ(store.sector_tail(), first);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(first->next, nullptr);
  {
    SectorLoader loader(store);
    loader.new_sector(3);
    loader.new_sector(9);
  }
  EXPECT_EQ(list_numbers(store), (std::vector<unsigned>{5, 3, 9}));
  EXPECT_EQ(store.find_sector(3)->number, 3);
  EXPECT_EQ(store.size(), 3u);
  EXPECT_TRUE(verify_store(store));

  // A loader of several parts keeps the creation order across its parts.
  SectorStore parted;
  {
    SectorLoader loader(parted, 4);
    for (std::uint16_t n : {40, 8, 16, 1, 65535}) loader.new_sector(n);
  }
  EXPECT_EQ(list_numbers(parted), (std::vector<unsigned>{40, 8, 16, 1, 65535}));
  EXPECT_TRUE(verify_store(parted));
}

// A renewed record leaves its place, wherever it stood, for the tail;
// renewed in the loader that created it or in a later one.
TEST(SectorStoreTest, ARenewedRecordMovesToTheTail) {
  for (bool later : {false, true}) {
    for (std::uint16_t victim : {1, 2, 3}) {
      SectorStore store;
      std::optional<SectorLoader> loader(std::in_place, store);
      for (std::uint16_t n : {1, 2, 3}) loader->new_sector(n);
      if (later) loader.emplace(store);
      SectorNode* node = loader->find_sector(victim);
      EXPECT_EQ(loader->renew_sector(node), node);
      loader.reset();
      std::vector<unsigned> expected;
      for (unsigned n : {1u, 2u, 3u}) {
        if (n != victim) expected.push_back(n);
      }
      expected.push_back(victim);
      EXPECT_EQ(list_numbers(store), expected) << "sector " << victim << " later " << later;
      EXPECT_EQ(store.sector_tail(), node);
      EXPECT_TRUE(verify_store(store)) << "sector " << victim << " later " << later;
    }
  }
}

TEST(SectorStoreTest, WarpTargetsAreTheRecordsOfTheirNumbers) {
  SectorStore store;
  SectorNode* one = nullptr;
  SectorNode* three = nullptr;
  {
    SectorLoader loader(store);
    one = loader.new_sector(1);
    loader.add_warp(one, 2);
    loader.add_warp(one, 2);
    three = loader.new_sector(3);
    loader.add_warp(three, 2);
  }
  EXPECT_EQ(describe_store(store), "1 warps=[2? 2?]\n3 warps=[2?]\n");
  EXPECT_TRUE(verify_store(store));

  // Every warp to a number, of one sector or of several, gets the record
  // that a later loader makes for it.
  SectorNode* two = nullptr;
  {
    SectorLoader loader(store);
    two = loader.new_sector(2);
  }
  EXPECT_EQ(one->warps_head->target, two);
  EXPECT_EQ(one->warps_tail->target, two);
  EXPECT_EQ(three->warps_head->target, two);
  EXPECT_EQ(describe_store(store), "1 warps=[2 2]\n3 warps=[2]\n2\n");

  // Renewing the record keeps them on it.
  {
    SectorLoader loader(store);
    EXPECT_EQ(loader.renew_sector(two), two);
  }
  EXPECT_EQ(one->warps_head->target, two);
  EXPECT_EQ(three->warps_head->target, two);
  EXPECT_EQ(store.sector_tail(), two);
  EXPECT_TRUE(verify_store(store));

  // A warp added before its target exists, in the same loader, gets the
  // target when the loader finishes.
  SectorStore same;
  {
    SectorLoader loader(same);
    loader.add_warp(loader.new_sector(10), 11);
    loader.new_sector(11);
  }
  EXPECT_EQ(same.find_sector(10)->warps_head->target, same.find_sector(11));
  EXPECT_EQ(describe_store(same), "10 warps=[11]\n11\n");
}

TEST(SectorStoreTest, ASelfWarpGoesWithItsRecord) {
  SectorStore store;
  SectorNode* node = nullptr;
  {
    SectorLoader loader(store);
    node = loader.new_sector(6);
    loader.add_warp(node, 6);
  }
  EXPECT_EQ(node->warps_head->target, node);
  SectorNode* other = nullptr;
  {
    SectorLoader loader(store);
    loader.renew_sector(node);
    other = loader.new_sector(7);
    loader.add_warp(other, 6);
    loader.add_warp(other, 8);
  }
  EXPECT_EQ(describe_store(store), "6\n7 warps=[6 8?]\n");
  EXPECT_EQ(other->warps_head->target, node);
  EXPECT_TRUE(verify_store(store));
}

// Everything a display can fill, so that a renewal has all of it to empty.
void fill_everything(SectorBatch& batch, std::uint16_t number) {
  batch.display(number);
  batch.port("P");
  batch.planet(std::string(300, 'p'));  // long enough for the heap
  batch.fighters("");
  for (std::size_t slot = 0; slot < MAX_SHIPS; ++slot) batch.ship(slot, "ship");
  batch.mined();
  batch.warp(9);
  batch.warp(number);
}

TEST(SectorStoreTest, ARenewedRecordStartsEmpty) {
  SectorStore store;
  SectorBatch full;
  fill_everything(full, 8);
  {
    SectorLoader loader(store);
    loader.apply(full.bytes());
    loader.renew_sector(loader.find_sector(8));
  }
  EXPECT_EQ(describe_store(store), "8\n");
  EXPECT_TRUE(verify_store(store));

  // A display of the sector renews it too, and what it shows now is all
  // that stays: two ships of the twenty, a shorter planet.
  SectorBatch fewer;
  fewer.display(8);
  fewer.planet("Ora");
  fewer.ship(0, "Alpha");
  fewer.ship(1, "Beta");
  {
    SectorLoader loader(store);
    loader.apply(full.bytes());
    loader.apply(fewer.bytes());
  }
  EXPECT_EQ(describe_store(store), "8 planet=\"Ora\" ships=[\"Alpha\" \"Beta\"]\n");
  EXPECT_TRUE(verify_store(store));
}

// Sectors 1 to 3 with texts, a mark and warps among them (3 warps to
// itself), all but `left_out`.
void fill_three(SectorLoader& loader, std::uint16_t left_out) {
  for (std::uint16_t n : {1, 2, 3}) {
    if (n == left_out) continue;
    SectorNode* node = loader.new_sector(n);
    node->port.assign("port " + std::to_string(n));
    node->ships.slot(0).assign("ship");
    node->mined = FLAG_ON;
    loader.add_warp(node, static_cast<std::uint16_t>(n % 3 + 1));
    loader.add_warp(node, 3);
    loader.add_warp(node, 4);
  }
}

// A renewed record ends as a record made afresh at the tail would, and the
// warps that led to it lead to it still, in memory where it was.
TEST(SectorStoreTest, RenewLeavesTheStoreAsAFreshRecordWould) {
  for (bool later : {false, true}) {
    for (std::uint16_t victim : {1, 2, 3}) {
      SectorStore renewed;
      std::optional<SectorLoader> loader(std::in_place, renewed);
      fill_three(*loader, 0);
      if (later) loader.emplace(renewed);
      SectorNode* node = loader->find_sector(victim);
      EXPECT_EQ(loader->renew_sector(node), node);
      loader->add_warp(node, 2);
      loader.reset();

      SectorStore fresh;
      {
        SectorLoader fresh_loader(fresh);
        fill_three(fresh_loader, victim);
        fresh_loader.add_warp(fresh_loader.new_sector(victim), 2);
      }
      EXPECT_EQ(describe_store(renewed), describe_store(fresh))
          << "sector " << victim << " later " << later;
      EXPECT_TRUE(verify_store(renewed)) << "sector " << victim << " later " << later;
      EXPECT_EQ(renewed.find_sector(victim), node);
    }
  }

  SectorStore store;
  SectorNode* only = nullptr;
  {
    SectorLoader loader(store);
    only = loader.new_sector(5);
    loader.add_warp(only, 5);
  }
  {
    SectorLoader loader(store);
    EXPECT_EQ(loader.renew_sector(only), only);
  }
  EXPECT_EQ(store.sector_head(), only);
  EXPECT_EQ(store.sector_tail(), only);
  EXPECT_EQ(describe_store(store), "5\n");
  {
    SectorLoader loader(store);
    loader.add_warp(only, 5);
  }
  EXPECT_EQ(only->warps_head->target, only);
  EXPECT_TRUE(verify_store(store));
}

TEST(SectorStoreTest, ASecondLoaderKeepsTheRecordsAheadOfWhatItAdds) {
  SectorStore store;
  {
    SectorLoader loader(store);
    for (std::uint16_t n : {30, 10, 20}) loader.new_sector(n);
  }
  SectorBatch batch;
  batch.report_sector(9);
  batch.display(30);
  batch.report_mine(10);  // found where it stands
  {
    SectorLoader loader(store, 3);
    loader.apply(batch.bytes());
  }
  EXPECT_EQ(describe_store(store), "10 mined\n20\n9\n30\n");
  EXPECT_TRUE(verify_store(store));

  // A sorted store keeps its sorted order ahead too.
  store.sort_sectors();
  {
    SectorLoader loader(store);
    loader.new_sector(5);
    loader.renew_sector(loader.find_sector(20));
  }
  EXPECT_EQ(list_numbers(store), (std::vector<unsigned>{9, 10, 30, 5, 20}));
  EXPECT_EQ(walked_numbers(store), list_numbers(store));
  EXPECT_TRUE(verify_store(store));
}

TEST(SectorLoaderTest, ALoaderLeftByAnExceptionFinishesTheStore) {
  SectorStore store;
  SectorBatch batch;
  batch.display(7);
  batch.warp(3);
  try {
    SectorLoader loader(store, 2);
    SectorNode* three = loader.new_sector(3);
    loader.add_warp(three, 5);
    loader.new_sector(5);
    loader.apply(batch.bytes());
    throw std::runtime_error("the reading failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(verify_store(store));
  EXPECT_EQ(describe_store(store), "3 warps=[5]\n5\n7 warps=[3]\n");
}

TEST(SectorStoreTest, SortOrdersByUnsignedNumberAndKeepsRecordsInPlace) {
  SectorStore store;
  SectorBatch batch;
  for (std::uint16_t n : {40000, 100, 65535, 1, 32768, 7}) {
    batch.display(n);
    batch.port("port " + std::to_string(n));
    batch.warp(100);
  }
  {
    SectorLoader loader(store);
    loader.apply(batch.bytes());
  }
  std::map<std::uint16_t, const SectorNode*> before;
  for (const SectorNode& node : store.sectors()) before[node.number] = &node;
  store.sort_sectors();
  EXPECT_EQ(list_numbers(store), (std::vector<unsigned>{1, 7, 100, 32768, 40000, 65535}));
  EXPECT_EQ(walked_numbers(store), list_numbers(store));
  for (auto [number, node] : before) {
    EXPECT_EQ(store.find_sector(number), node);
    EXPECT_EQ(node->warps_head->target, before[100]);
    EXPECT_EQ(node->port.view(), "port " + std::to_string(number));
  }
  EXPECT_EQ(store.sector_head()->prev, nullptr);
  EXPECT_EQ(store.sector_tail()->next, nullptr);
  EXPECT_TRUE(verify_store(store));
}

TEST(SectorStoreTest, DescendingInputComesOutAscending) {
  SectorStore store;
  {
    SectorLoader loader(store, 4);
    for (unsigned n = 65535; n >= 60000; --n) loader.new_sector(static_cast<std::uint16_t>(n));
  }
  store.sort_sectors();
  EXPECT_EQ(store.sector_head()->number, 60000);
  EXPECT_EQ(store.sector_tail()->number, 65535);
  EXPECT_EQ(store.size(), 5536u);
  EXPECT_EQ(walked_numbers(store), list_numbers(store));
  EXPECT_TRUE(verify_store(store));

  // Sparse numbers: the walk's look-ahead finds few records in the index.
  SectorStore sparse;
  {
    SectorLoader loader(sparse);
    for (unsigned n = 65000; n >= 1000; n -= 1000) loader.new_sector(static_cast<std::uint16_t>(n));
    loader.new_sector(1);
  }
  sparse.sort_sectors();
  EXPECT_EQ(sparse.sector_head()->number, 1);
  EXPECT_EQ(sparse.sector_tail()->number, 65000);
  EXPECT_EQ(walked_numbers(sparse), list_numbers(sparse));
  EXPECT_TRUE(verify_store(sparse));
}

// Enough elements to reach the pool's largest chunks, which are laid out for
// huge pages: every element must be its own, aligned, value-initialised, and
// handed back last-in first-out.
TEST(PoolTest, HandsOutDistinctElementsAndRecyclesThemLastInFirstOut) {
  struct Element {
    std::uint64_t payload = 0;
    Element* next = nullptr;
    alignas(64) char line[64] = {};
  };
  Pool<Element> pool;
  std::vector<Element*> taken;
  for (std::uint64_t i = 0; i < 200000; ++i) {
    Element* element = pool.take();
    ASSERT_EQ(element->payload, 0u) << i;
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(element) % alignof(Element), 0u) << i;
    element->payload = i + 1;
    taken.push_back(element);
  }
  for (std::size_t i = 0; i < taken.size(); ++i) ASSERT_EQ(taken[i]->payload, i + 1);
  for (Element* element : taken) pool.give(element);
  // A given element comes back as it was left, the last given first.
  for (std::size_t i = taken.size(); i-- > 0;) {
    ASSERT_EQ(pool.take(), taken[i]);
    ASSERT_EQ(taken[i]->payload, i + 1);
  }
  // With none left to reuse, the next one is new and value-initialised.
  Element* fresh = pool.take();
  EXPECT_EQ(fresh->payload, 0u);
  EXPECT_EQ(std::count(taken.begin(), taken.end(), fresh), 0);
}

// An element is constructed when it is first taken, never before, and the
// pool destroys exactly those it constructed.
TEST(PoolTest, ConstructsElementsAsTheyAreTaken) {
  static int constructed = 0;
  static int destroyed = 0;
  struct Counted {
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
    Counted* next = nullptr;
  };
  constructed = destroyed = 0;
  {
    Pool<Counted> pool;
    EXPECT_EQ(constructed, 0);
    Counted* first = pool.take();
    EXPECT_EQ(constructed, 1);
    for (int i = 0; i < 99; ++i) pool.take();
    EXPECT_EQ(constructed, 100);
    pool.give(first);
    EXPECT_EQ(pool.take(), first);  // reused, not constructed again
    EXPECT_EQ(constructed, 100);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 100);
}

// Short texts live in the object, long ones on the heap; a text that moves
// between the two must read back as assigned every time.
TEST(TextTest, KeepsWhatWasAssignedAcrossEveryLength) {
  Text text;
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  for (std::size_t size : {0, 1, 47, 48, 49, 64, 65, 10, 300, 48, 511, 0, 120}) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + (i * 7 + size) % 26);
    text.assign(bytes);
    EXPECT_FALSE(text.is_null()) << size;
    EXPECT_TRUE(text) << size;
    EXPECT_EQ(text.view(), bytes) << size;
  }
  text.clear();
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  // A cleared text that kept its heap storage takes texts of any length.
  text.assign(std::string(200, 'z'));
  EXPECT_EQ(text.view(), std::string(200, 'z'));
  text.clear();
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  text.assign("short");
  EXPECT_EQ(text.view(), "short");
  text.assign(std::string(511, 'y'));
  EXPECT_EQ(text.view(), std::string(511, 'y'));
  text.assign(std::string("\0\xFF", 2));
  EXPECT_EQ(text.view(), std::string_view("\0\xFF", 2));
}

// What the store should hold after a sequence of loader operations: each
// record's fields, the list order, and the warps.
class StoreModel {
 public:
  struct Sector {
    std::optional<std::string> port, planet, fighters;
    std::vector<std::string> ships;
    bool mined = false;
    std::vector<std::uint16_t> warps;
  };

  bool has(std::uint16_t number) const { return sectors_.count(number) != 0; }
  Sector& at(std::uint16_t number) { return sectors_.at(number); }

  // A new record, or a renewed one: empty, at the tail.
  Sector& fresh(std::uint16_t number) {
    std::erase(order_, number);
    order_.push_back(number);
    return sectors_[number] = Sector{};
  }

  // A report line's record: found where it stands, or new at the tail.
  Sector& found(std::uint16_t number) {
    if (!has(number)) order_.push_back(number);
    return sectors_[number];
  }

  void sort() {
    order_.clear();
    for (const auto& [number, sector] : sectors_) order_.push_back(number);
  }

  std::vector<unsigned> order() const { return {order_.begin(), order_.end()}; }

  // As describe_store() writes a store.
  std::string describe() const {
    std::string out;
    for (std::uint16_t number : order_) {
      const Sector& sector = sectors_.at(number);
      out += std::to_string(number);
      describe_text(out, "port", sector.port);
      describe_text(out, "planet", sector.planet);
      describe_text(out, "fighters", sector.fighters);
      if (!sector.ships.empty()) {
        out += " ships=[";
        for (std::size_t i = 0; i < sector.ships.size(); ++i) {
          if (i != 0) out += ' ';
          out += '"' + visible(sector.ships[i]) + '"';
        }
        out += ']';
      }
      if (sector.mined) out += " mined";
      if (!sector.warps.empty()) {
        out += " warps=[";
        for (std::size_t i = 0; i < sector.warps.size(); ++i) {
          if (i != 0) out += ' ';
          out += std::to_string(sector.warps[i]);
          if (!has(sector.warps[i])) out += '?';
        }
        out += ']';
      }
      out += '\n';
    }
    return out;
  }

 private:
  static void describe_text(std::string& out, const char* label,
                            const std::optional<std::string>& text) {
    if (!text) return;
    out += std::string(" ") + label + "=\"" + visible(*text) + '"';
  }

  std::map<std::uint16_t, Sector> sectors_;
  std::vector<std::uint16_t> order_;
};

// Writes random operations into batches and the model alike.
class RandomLoading {
 public:
  explicit RandomLoading(std::uint32_t seed) : random_(seed) {}

  std::uint32_t below(std::uint32_t bound) { return random_() % bound; }

  // Mostly few numbers that come back often, spread over every part; now and
  // then one from the top of the range.
  std::uint16_t number() {
    static constexpr std::uint16_t HIGH[] = {65535, 65534, 40000, 32768, 4097, 256};
    if (below(5) == 0) return HIGH[below(std::size(HIGH))];
    return static_cast<std::uint16_t>(1 + below(48));
  }

  // Mostly short texts, some empty, some for the heap, now and then any byte.
  std::string text() {
    std::size_t size;
    switch (below(10)) {
      case 0:
        size = 0;
        break;
      case 1:
        size = 40 + below(30);
        break;
      case 2:
        size = below(4) == 0 ? 511 : 100 + below(300);
        break;
      default:
        size = 1 + below(10);
        break;
    }
    bool any_byte = below(8) == 0;
    std::string bytes(size, ' ');
    for (char& c : bytes) {
      c = static_cast<char>(any_byte ? below(256) : 'a' + below(26));
    }
    return bytes;
  }

  // One display or report line, written to `batch` and carried out on `model`.
  void write_operation(SectorBatch& batch, StoreModel& model) {
    std::uint16_t number = this->number();
    std::string bytes = text();
    switch (below(8)) {
      case 0:
        batch.report_sector(number);
        model.found(number);
        break;
      case 1:
        batch.report_mine(number);
        model.found(number).mined = true;
        break;
      case 2:
        batch.report_fighters(number, bytes);
        model.found(number).fighters = bytes;
        break;
      case 3: {
        batch.report_planet(number, bytes);
        StoreModel::Sector& sector = model.found(number);
        if (!sector.planet) sector.planet = bytes;
        break;
      }
      case 4: {
        batch.report_port(number, bytes);
        StoreModel::Sector& sector = model.found(number);
        if (!sector.port) sector.port = bytes;
        break;
      }
      default:
        write_display(batch, model, number);
        break;
    }
  }

 private:
  void write_display(SectorBatch& batch, StoreModel& model, std::uint16_t number) {
    batch.display(number);
    StoreModel::Sector& sector = model.fresh(number);
    // Now and then a display with many ships, past those the record holds
    // inline.
    std::size_t operations = below(6) == 0 ? 30 : below(8);
    for (std::size_t i = 0; i < operations; ++i) {
      std::string bytes = text();
      switch (below(6)) {
        case 0:
          batch.port(bytes);
          sector.port = bytes;
          break;
        case 1:
          batch.planet(bytes);
          sector.planet = bytes;
          break;
        case 2:
          batch.fighters(bytes);
          sector.fighters = bytes;
          break;
        case 3:
          if (sector.ships.size() < MAX_SHIPS) {
            batch.ship(sector.ships.size(), bytes);
            sector.ships.push_back(bytes);
          }
          break;
        case 4:
          batch.mined();
          sector.mined = true;
          break;
        default: {
          std::uint16_t target = this->number();
          batch.warp(target);
          sector.warps.push_back(target);
          break;
        }
      }
    }
  }

  std::mt19937 random_;
};

// Runs operations on one loader in one of two ways: calls and batches
// given to apply(), mixed; or batches only, each part given every batch
// with apply_part, either batch by batch or part by part, with growing
// sequences, as the capture reader's threads do.
void load_randomly(RandomLoading& random, SectorStore& store, StoreModel& model) {
  std::size_t parts = 1 + random.below(SectorLoader::MAX_PARTS);
  bool by_part = parts > 1 && random.below(2) == 0;
  SectorLoader loader(store, parts);
  ASSERT_EQ(loader.parts(), parts);
  std::size_t steps = random.below(80);
  if (by_part) {
    // The model takes the operations in capture order: batch after batch.
    std::vector<SectorBatch> batches(1 + steps / 8);
    for (SectorBatch& batch : batches) {
      for (std::size_t n = random.below(16); n-- > 0;) random.write_operation(batch, model);
    }
    if (random.below(2) == 0) {
      for (std::size_t b = 0; b < batches.size(); ++b) {
        for (std::size_t part = 0; part < parts; ++part) {
          loader.apply_part(part, batches[b].bytes(), 0, b + 1);
        }
      }
    } else {
      for (std::size_t part = 0; part < parts; ++part) {
        for (std::size_t b = 0; b < batches.size(); ++b) {
          loader.apply_part(part, batches[b].bytes(), 0, b + 1);
        }
      }
    }
  } else {
    for (std::size_t i = 0; i < steps; ++i) {
      if (random.below(3) != 0) {
        SectorBatch batch;
        for (std::size_t n = random.below(4); n-- > 0;) random.write_operation(batch, model);
        loader.apply(batch.bytes());
        continue;
      }
      std::uint16_t number = random.number();
      SectorNode* node = loader.find_sector(number);
      ASSERT_EQ(node != nullptr, model.has(number)) << number;
      if (node == nullptr) {
        node = loader.new_sector(number);
        ASSERT_EQ(node->number, number);
        model.fresh(number);
      } else if (random.below(3) == 0) {
        ASSERT_EQ(loader.renew_sector(node), node);
        model.fresh(number);
      } else {
        std::uint16_t target = random.number();
        loader.add_warp(node, target);
        model.at(number).warps.push_back(target);
      }
    }
  }
  // Half the time the loader's end finishes the store.
  if (random.below(2) == 0) loader.finish();
}

// Operation sequences against the model: each store takes up to three
// loaders one after the other, so that later ones open on a filled store,
// sometimes sorted in between; after each, the whole store is checked.
TEST(SectorLoaderTest, RandomOperationsMatchAModel) {
  RandomLoading random(20261222);
  for (int trial = 0; trial < 300; ++trial) {
    SectorStore store;
    StoreModel model;
    for (std::size_t loading = 0, loadings = 1 + random.below(3); loading < loadings; ++loading) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " loader " + std::to_string(loading));
      load_randomly(random, store, model);
      if (HasFatalFailure()) return;
      // The sweep of every number is slow in a debug build; now and then is enough.
      ASSERT_TRUE(verify_store(store, trial % 8 == 0));
      ASSERT_EQ(list_numbers(store), model.order());
      ASSERT_EQ(describe_store(store), model.describe());
      if (random.below(4) == 0) {
        store.sort_sectors();
        model.sort();
        ASSERT_EQ(walked_numbers(store), model.order());
        ASSERT_TRUE(verify_store(store, false));
      }
    }
  }
}

}  // namespace
