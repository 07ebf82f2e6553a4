// The pool's recycling of records and warps.
#include "internal/pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Enough elements to reach the pool's largest slabs, which are laid out for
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

}  // namespace
