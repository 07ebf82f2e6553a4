// The chart's one sort: by a key below a bound, the order of equal keys kept.
#include "chart/sort_by_key.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(SortByKeyTest, ByKeyKeepingTheOrderOfEqualKeys) {
  using Item = std::pair<unsigned, char>;  // the key, and what tells equal keys apart
  const std::pair<std::vector<Item>, std::vector<Item>> cases[] = {
      {{}, {}},
      {{{3, 'a'}}, {{3, 'a'}}},
      // The least key and the greatest below the bound, 4.
      {{{3, 'a'}, {0, 'b'}, {3, 'c'}, {1, 'd'}, {0, 'e'}},
       {{0, 'b'}, {0, 'e'}, {1, 'd'}, {3, 'a'}, {3, 'c'}}},
      {{{2, 'z'}, {2, 'y'}, {2, 'x'}}, {{2, 'z'}, {2, 'y'}, {2, 'x'}}},
  };
  for (auto [items, sorted] : cases) {
    sort_by_key(items, 4, [](const Item& item) { return item.first; });
    EXPECT_EQ(items, sorted);
  }
}

}  // namespace
