#include "store/sector_store.h"
#include "store/pool.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/store_helpers.h"

namespace {

class SectorStoreTest : public StoreTest {};

std::vector<unsigned> list_numbers() {
  std::vector<unsigned> numbers;
  for (const SectorNode* node = sector_head; node != nullptr; node = node->next) {
    numbers.push_back(node->number);
  }
  return numbers;
}

TEST_F(SectorStoreTest, EmptyStore) {
  EXPECT_EQ(find_sector(1), nullptr);
  EXPECT_EQ(sector_head, nullptr);
  EXPECT_EQ(sector_tail, nullptr);
  sort_sectors();
  EXPECT_EQ(sector_head, nullptr);
  EXPECT_EQ(sector_tail, nullptr);
}

TEST_F(SectorStoreTest, NewSectorsAppendAtTheTail) {
  SectorNode* first = new_sector(5);
  EXPECT_EQ(sector_head, first);
  EXPECT_EQ(sector_tail, first);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(first->next, nullptr);
  new_sector(3);
  new_sector(9);
  EXPECT_EQ(list_numbers(), (std::vector<unsigned>{5, 3, 9}));
  EXPECT_EQ(find_sector(3)->number, 3);
  EXPECT_TRUE(verify_store());
}

TEST_F(SectorStoreTest, DeletingAnyPositionKeepsTheListLinked) {
  for (unsigned victim : {1u, 2u, 3u}) {
    free_all_sectors();
    for (std::uint16_t n : {1, 2, 3}) new_sector(n);
    delete_sector(find_sector(static_cast<std::uint16_t>(victim)));
    EXPECT_TRUE(verify_store()) << victim;
    EXPECT_EQ(find_sector(static_cast<std::uint16_t>(victim)), nullptr);
    EXPECT_EQ(list_numbers().size(), 2u);
  }
  free_all_sectors();
  delete_sector(new_sector(4));
  EXPECT_EQ(sector_head, nullptr);
  EXPECT_EQ(sector_tail, nullptr);
}

TEST_F(SectorStoreTest, WarpTargetsFollowRecordsAsTheyComeAndGo) {
  SectorNode* one = new_sector(1);
  add_warp(one, 2);
  add_warp(one, 2);
  SectorNode* three = new_sector(3);
  add_warp(three, 2);
  EXPECT_EQ(describe_store(), "1 warps=[2? 2?]\n3 warps=[2?]\n");

  SectorNode* two = new_sector(2);
  EXPECT_EQ(one->warps_head->target, two);
  EXPECT_EQ(one->warps_tail->target, two);
  EXPECT_EQ(three->warps_head->target, two);

  delete_sector(two);
  EXPECT_EQ(describe_store(), "1 warps=[2? 2?]\n3 warps=[2?]\n");
  EXPECT_TRUE(verify_store());

  SectorNode* again = new_sector(2);
  EXPECT_EQ(one->warps_head->target, again);
  EXPECT_EQ(sector_tail, again);
}

TEST_F(SectorStoreTest, ASelfWarpGoesWithItsRecord) {
  SectorNode* node = new_sector(6);
  add_warp(node, 6);
  EXPECT_EQ(node->warps_head->target, node);
  delete_sector(node);
  SectorNode* other = new_sector(7);
  add_warp(other, 6);
  EXPECT_EQ(other->warps_head->target, nullptr);
  EXPECT_TRUE(verify_store());
}

TEST_F(SectorStoreTest, DeleteReleasesTextsAndARecycledRecordStartsEmpty) {
  SectorNode* node = new_sector(8);
  node->port.assign("P");
  node->fighters.assign("");
  for (std::size_t i = 0; i < MAX_SHIPS; ++i) node->ships.slot(i).assign("ship");
  node->mined = FLAG_ON;
  node->visited = FLAG_ON;
  add_warp(node, 9);
  delete_sector(node);
  SectorNode* fresh = new_sector(10);
  EXPECT_EQ(describe_store(), "10\n");
  EXPECT_EQ(fresh->visited, 0);
}

// Builds sectors 1..3 with texts, marks and warps among them (3 warps to
// itself), then replaces `victim` one way or the other and gives it a warp.
std::string replaced_store(std::uint16_t victim, bool renew) {
  free_all_sectors();
  for (std::uint16_t n : {1, 2, 3}) {
    SectorNode* node = new_sector(n);
    node->port.assign("port " + std::to_string(n));
    node->ships.slot(0).assign("ship");
    node->mined = FLAG_ON;
    node->visited = FLAG_ON;
    add_warp(node, static_cast<std::uint16_t>(n % 3 + 1));
    add_warp(node, 3);
    add_warp(node, 4);
  }
  SectorNode* node = find_sector(victim);
  if (renew) {
    node = renew_sector(node);
  } else {
    delete_sector(node);
    node = new_sector(victim);
  }
  EXPECT_EQ(node->visited, 0);
  add_warp(node, 2);
  EXPECT_TRUE(verify_store());
  return describe_store();
}

TEST_F(SectorStoreTest, RenewLeavesTheStoreAsDeleteAndNewWould) {
  for (std::uint16_t victim : {1, 2, 3}) {
    std::string expected = replaced_store(victim, false);
    EXPECT_EQ(replaced_store(victim, true), expected) << "sector " << victim;
  }
  free_all_sectors();
  SectorNode* only = new_sector(5);
  add_warp(only, 5);
  EXPECT_EQ(renew_sector(only), only);
  EXPECT_EQ(sector_head, only);
  EXPECT_EQ(sector_tail, only);
  EXPECT_EQ(describe_store(), "5\n");
  add_warp(only, 5);
  EXPECT_EQ(only->warps_head->target, only);
  EXPECT_TRUE(verify_store());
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
  for (std::size_t i = taken.size(); i-- > 0;) ASSERT_EQ(pool.take(), taken[i]);
  pool.clear();
  EXPECT_EQ(pool.take()->payload, 0u);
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
    EXPECT_EQ(text.view(), bytes) << size;
  }
  text.clear();
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
  text.assign(std::string(200, 'z'));
  EXPECT_EQ(text.view(), std::string(200, 'z'));
  text.release();
  EXPECT_TRUE(text.is_null());
  EXPECT_EQ(text.view(), "");
}

TEST_F(SectorStoreTest, UnlinkAndInsertMoveARecordBeforeAnAnchor) {
  for (std::uint16_t n : {1, 2, 3}) new_sector(n);
  SectorNode* three = find_sector(3);
  unlink_sector(three);
  insert_sector(three, find_sector(1));
  EXPECT_EQ(list_numbers(), (std::vector<unsigned>{3, 1, 2}));
  EXPECT_EQ(sector_head, three);
  EXPECT_EQ(sector_tail, find_sector(2));
  EXPECT_TRUE(verify_store());
}

TEST_F(SectorStoreTest, SortOrdersByUnsignedNumberAndKeepsRecords) {
  std::vector<std::uint16_t> numbers = {40000, 100, 65535, 1, 32768, 7};
  std::map<std::uint16_t, SectorNode*> before;
  for (std::uint16_t n : numbers) {
    before[n] = new_sector(n);
    add_warp(before[n], 100);
  }
  sort_sectors();
  EXPECT_EQ(list_numbers(), (std::vector<unsigned>{1, 7, 100, 32768, 40000, 65535}));
  for (auto [number, node] : before) {
    EXPECT_EQ(find_sector(number), node);
    EXPECT_EQ(node->warps_head->target, before[100]);
  }
  EXPECT_EQ(sector_head->prev, nullptr);
  EXPECT_EQ(sector_tail->next, nullptr);
  EXPECT_TRUE(verify_store());
}

TEST_F(SectorStoreTest, DescendingInputComesOutAscending) {
  for (unsigned n = 65535; n >= 60000; --n) new_sector(static_cast<std::uint16_t>(n));
  sort_sectors();
  EXPECT_EQ(sector_head->number, 60000);
  EXPECT_EQ(sector_tail->number, 65535);
  EXPECT_TRUE(verify_store());
}

// Random operation sequences against a plain model of what the store holds:
// number -> the target numbers of its warps, in order. verify_store checks
// every warp's target, which later creations and deletions keep right only
// while each warp is still listed among those that name its number.
// Random operations against a model of the numbers, the list order and each
// record's warps. With `loading`, the operations run in StoreLoading scopes
// opened and closed at random (two at most, one inside the other), and the
// whole store, targets and rings included, is checked each time the last one
// closes: it must be as if none had been opened.
void random_operations_match_a_model(bool loading) {
  std::mt19937 random(20261222);
  std::map<std::uint16_t, std::vector<std::uint16_t>> model;
  std::vector<std::uint16_t> order;  // list order
  std::vector<std::unique_ptr<StoreLoading>> scopes;
  for (int step = 0; step < 20000; ++step) {
    if (loading && random() % 100 == 0) {
      if (!scopes.empty() && (scopes.size() == 2 || random() % 2 == 0)) {
        scopes.pop_back();
        if (scopes.empty()) {
          ASSERT_TRUE(verify_store()) << "step " << step;
          ASSERT_EQ(list_numbers(), std::vector<unsigned>(order.begin(), order.end()))
              << "step " << step;
        }
      } else {
        scopes.push_back(std::make_unique<StoreLoading>());
      }
    }
    auto number = static_cast<std::uint16_t>(1 + random() % 40);
    SectorNode* node = find_sector(number);
    ASSERT_EQ(node != nullptr, model.count(number) == 1);
    switch (random() % 5) {
      case 4:  // a display of a known sector that sets its warps once read
        if (node != nullptr) {
          // The same warps, a changed tail, fewer or more, or none.
          std::vector<std::uint16_t> warps = model[number];
          warps.resize(random() % (warps.size() + 1));
          for (std::size_t i = random() % (warps.size() + 1); i < warps.size(); ++i) {
            warps[i] = static_cast<std::uint16_t>(1 + random() % 40);
          }
          if (random() % 2 == 0) warps.push_back(static_cast<std::uint16_t>(1 + random() % 40));
          EXPECT_EQ(renew_sector_for_display(node), node);
          replace_warps(node, warps);
          model[number] = warps;
          std::erase(order, number);
          order.push_back(number);
        }
        break;
      case 0:  // replace or create, as a display does, either way
        if (node != nullptr && random() % 2 == 0) {
          renew_sector(node);
          model[number].clear();
          std::erase(order, number);
          order.push_back(number);
          break;
        }
        if (node != nullptr) {
          delete_sector(node);
          model.erase(number);
          std::erase(order, number);
        }
        new_sector(number);
        model[number];
        order.push_back(number);
        break;
      case 1:
        if (node != nullptr) {
          auto target = static_cast<std::uint16_t>(1 + random() % 40);
          add_warp(node, target);
          model[number].push_back(target);
        }
        break;
      case 2:
        if (node != nullptr) {
          delete_sector(node);
          model.erase(number);
          std::erase(order, number);
        }
        break;
      default:
        if (random() % 50 == 0) {
          sort_sectors();
          order.clear();
          for (auto& [n, warps] : model) order.push_back(n);
        }
        break;
    }
    if (step % 500 == 0 && scopes.empty()) {
      ASSERT_TRUE(verify_store()) << "step " << step;
    }
  }
  scopes.clear();
  ASSERT_TRUE(verify_store());
  std::vector<unsigned> expected(order.begin(), order.end());
  EXPECT_EQ(list_numbers(), expected);
  for (auto& [number, warps] : model) {
    std::vector<std::uint16_t> got;
    for (const WarpLink* link = find_sector(number)->warps_head; link; link = link->next) {
      got.push_back(link->target_number);
    }
    EXPECT_EQ(got, warps) << number;
  }
}

TEST_F(SectorStoreTest, RandomOperationsMatchAModel) { random_operations_match_a_model(false); }

TEST_F(SectorStoreTest, RandomOperationsWhileLoadingMatchTheModelOnceItEnds) {
  random_operations_match_a_model(true);
}

}  // namespace
