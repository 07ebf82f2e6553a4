// The store as its users see it: lookups, the list in ascending order, the
// walk over it, and emptying it.
#include "store/sector_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// The numbers as the store's own walk gives them; that walk looks ahead
// through the index, and must still follow the links.
std::vector<unsigned> walked_numbers(const SectorStore& store) {
  std::vector<unsigned> numbers;
  for (const SectorNode& node : store.sectors()) numbers.push_back(node.number);
  return numbers;
}

// A store of displays of `numbers`, in that order, each with a port and a
// warp to 100, loaded in `parts` parts.
SectorStore displays_of(const std::vector<std::uint16_t>& numbers, std::size_t parts = 1) {
  SectorStore store;
  SectorBatch batch;
  for (std::uint16_t n : numbers) {
    batch.display(n);
    batch.port("port " + std::to_string(n));
    batch.warp(100);
  }
  SectorLoader loader(store, parts);
  loader.apply(batch.bytes());
  return store;
}

TEST(SectorStoreTest, AnEmptyStoreHoldsNothing) {
  SectorStore store;
  EXPECT_EQ(store.find_sector(1), nullptr);
  EXPECT_EQ(store.find_sector(65535), nullptr);
  EXPECT_EQ(store.sector_head(), nullptr);
  EXPECT_EQ(store.sector_tail(), nullptr);
  EXPECT_EQ(store.size(), 0u);
  EXPECT_TRUE(store.sectors().begin() == store.sectors().end());
  EXPECT_TRUE(verify_store(store));
}

// Whatever order the displays came in, and in however many parts, the list
// stands in ascending order of number, unsigned: a record numbered 40000
// after one numbered 100.
TEST(SectorStoreTest, TheListStandsInAscendingOrderOfNumber) {
  for (std::size_t parts : {1u, 4u}) {
    SectorStore store = displays_of({40000, 100, 65535, 1, 32768, 7}, parts);
    EXPECT_EQ(list_numbers(store), (std::vector<unsigned>{1, 7, 100, 32768, 40000, 65535}));
    EXPECT_EQ(walked_numbers(store), list_numbers(store));
    EXPECT_EQ(store.size(), 6u);
    EXPECT_EQ(store.sector_head()->number, 1);
    EXPECT_EQ(store.sector_head()->prev, nullptr);
    EXPECT_EQ(store.sector_tail()->number, 65535);
    EXPECT_EQ(store.sector_tail()->next, nullptr);
    EXPECT_TRUE(verify_store(store));
  }

  // One record is both ends.
  SectorStore one = displays_of({5});
  EXPECT_EQ(one.sector_head(), one.sector_tail());
  EXPECT_EQ(one.sector_head()->prev, nullptr);
  EXPECT_EQ(one.sector_head()->next, nullptr);
}

// A second loading relinks the list from the index, the new record in its
// place; no record moves in memory, so every lookup and target stays, and
// every record keeps what it holds.
TEST(SectorStoreTest, LoadingAgainKeepsRecordsInPlace) {
  SectorStore store = displays_of({40000, 100, 65535, 1, 32768, 7});
  std::map<std::uint16_t, const SectorNode*> before;
  for (const SectorNode& node : store.sectors()) before[node.number] = &node;
  SectorBatch more;
  more.display(50);
  more.port("port 50");
  more.warp(100);
  SectorLoader(store).apply(more.bytes());
  EXPECT_EQ(list_numbers(store), (std::vector<unsigned>{1, 7, 50, 100, 32768, 40000, 65535}));
  before[50] = store.find_sector(50);
  for (auto [number, node] : before) {
    EXPECT_EQ(store.find_sector(number), node);
    EXPECT_EQ(node->warps_head->target, before[100]);
    EXPECT_EQ(node->port.view(), "port " + std::to_string(number));
  }
  EXPECT_TRUE(verify_store(store));
}

// The walk's look-ahead runs through the index: it must follow the list in
// a dense store and in a sparse one, where it finds few records.
TEST(SectorStoreTest, TheWalkFollowsTheListDenseOrSparse) {
  std::vector<std::uint16_t> dense;
  for (unsigned n = 65535; n >= 60000; --n) dense.push_back(static_cast<std::uint16_t>(n));
  SectorStore store = displays_of(dense, 4);
  EXPECT_EQ(store.sector_head()->number, 60000);
  EXPECT_EQ(store.sector_tail()->number, 65535);
  EXPECT_EQ(store.size(), 5536u);
  EXPECT_EQ(walked_numbers(store), list_numbers(store));
  EXPECT_TRUE(verify_store(store));

  std::vector<std::uint16_t> sparse_numbers = {1};
  for (unsigned n = 65000; n >= 1000; n -= 1000) {
    sparse_numbers.push_back(static_cast<std::uint16_t>(n));
  }
  SectorStore sparse = displays_of(sparse_numbers);
  EXPECT_EQ(sparse.sector_head()->number, 1);
  EXPECT_EQ(sparse.sector_tail()->number, 65000);
  EXPECT_EQ(walked_numbers(sparse), list_numbers(sparse));
  EXPECT_TRUE(verify_store(sparse));
}

// Emptied, the store is as new, and takes records again.
TEST(SectorStoreTest, FreeAllSectorsEmptiesTheStore) {
  SectorStore store = displays_of({3, 9, 100}, 4);
  store.free_all_sectors();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_EQ(store.sector_head(), nullptr);
  EXPECT_EQ(store.sector_tail(), nullptr);
  EXPECT_EQ(store.find_sector(9), nullptr);
  EXPECT_TRUE(verify_store(store));
  {
    SectorLoader loader(store, 2);
    SectorBatch batch;
    batch.display(9);
    batch.warp(3);
    loader.apply(batch.bytes());
  }
  EXPECT_EQ(describe_store(store), "9 warps=[3?]\n");
  EXPECT_TRUE(verify_store(store));
}

}  // namespace
