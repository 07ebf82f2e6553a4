#include "platform/bounded_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Waits, without a clock, until `ready` holds.
template <class Ready>
void spin_until(Ready ready) {
  while (!ready()) std::this_thread::yield();
}

// A queue much smaller than the run wraps its ring many times; the items
// can only be moved, as the program's batches are.
TEST(BoundedQueueTest, ItemsLeaveInTheOrderTheyCame) {
  constexpr int ITEMS = 10000;
  BoundedQueue<std::unique_ptr<int>> queue(3);
  std::thread producer([&] {
    for (int i = 0; i < ITEMS; ++i) EXPECT_TRUE(queue.push(std::make_unique<int>(i)));
    queue.close();
  });
  int expected = 0;
  while (auto item = queue.pop()) {
    ASSERT_EQ(**item, expected);
    ++expected;
  }
  producer.join();
  EXPECT_EQ(expected, ITEMS);
}

// Several producers and consumers at once: every item arrives exactly once,
// and since the queue is first in first out, a consumer meets each
// producer's items in the order that producer pushed them.
TEST(BoundedQueueTest, EveryItemReachesExactlyOneConsumer) {
  constexpr int PRODUCERS = 3;
  constexpr int CONSUMERS = 3;
  constexpr int ITEMS = 5000;  // per producer
  BoundedQueue<int> queue(4);
  std::vector<std::vector<int>> received(CONSUMERS);
  std::vector<std::thread> consumers;
  for (int c = 0; c < CONSUMERS; ++c) {
    consumers.emplace_back([&, c] {
      while (auto item = queue.pop()) received[c].push_back(*item);
    });
  }
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < ITEMS; ++i) EXPECT_TRUE(queue.push(p * ITEMS + i));
    });
  }
  for (std::thread& producer : producers) producer.join();
  queue.close();
  for (std::thread& consumer : consumers) consumer.join();

  std::vector<int> all;
  for (const std::vector<int>& items : received) {
    std::vector<int> last(PRODUCERS, -1);
    for (int item : items) {
      EXPECT_LT(last[item / ITEMS], item) << "out of order from producer " << item / ITEMS;
      last[item / ITEMS] = item;
    }
    all.insert(all.end(), items.begin(), items.end());
  }
  std::sort(all.begin(), all.end());
  ASSERT_EQ(all.size(), std::size_t{PRODUCERS * ITEMS});
  for (int i = 0; i < PRODUCERS * ITEMS; ++i) ASSERT_EQ(all[i], i);
}

// A producer that finds the queue full waits until a consumer takes an item:
// however far it gets on its own, no more than the capacity of pushes
// return before the first take, and each take lets one more through.
TEST(BoundedQueueTest, AFullQueueHoldsTheProducerUntilAConsumerTakes) {
  constexpr int CAPACITY = 4;
  constexpr int ITEMS = 100;
  BoundedQueue<int> queue(CAPACITY);
  std::atomic<int> pushed{0};  // pushes that have returned
  std::thread producer([&] {
    for (int i = 0; i < ITEMS; ++i) {
      EXPECT_TRUE(queue.push(i));
      pushed.fetch_add(1);
    }
  });
  spin_until([&] { return pushed.load() >= CAPACITY; });
  // Give the producer every chance to run past the capacity.
  for (int i = 0; i < 10000; ++i) std::this_thread::yield();
  EXPECT_EQ(pushed.load(), CAPACITY);
  for (int taken = 1; taken <= ITEMS; ++taken) {
    std::optional<int> item = queue.pop();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(*item, taken - 1);
    EXPECT_LE(pushed.load(), taken + CAPACITY);
    // The take woke the waiting producer.
    spin_until([&] { return pushed.load() >= std::min(taken + CAPACITY, ITEMS); });
  }
  producer.join();
}

TEST(BoundedQueueTest, AfterCloseConsumersTakeWhatIsLeftAndPushesAreRefused) {
  BoundedQueue<int> queue(4);
  EXPECT_TRUE(queue.push(1));
  EXPECT_TRUE(queue.push(2));
  queue.close();
  EXPECT_FALSE(queue.push(3));
  EXPECT_EQ(queue.pop(), 1);
  EXPECT_EQ(queue.pop(), 2);
  EXPECT_EQ(queue.pop(), std::nullopt);
  EXPECT_EQ(queue.pop(), std::nullopt);
  EXPECT_FALSE(queue.push(4));
}

// Consumers waiting on an empty queue all wake on close; the items pushed
// before it are taken first, each by one of them.
TEST(BoundedQueueTest, CloseWakesEveryWaitingConsumer) {
  constexpr int CONSUMERS = 4;
  BoundedQueue<int> queue(8);
  std::atomic<int> started{0};
  std::atomic<int> taken{0};
  std::atomic<int> sum{0};
  std::vector<std::thread> consumers;
  for (int c = 0; c < CONSUMERS; ++c) {
    consumers.emplace_back([&] {
      started.fetch_add(1);
      while (auto item = queue.pop()) {
        taken.fetch_add(1);
        sum.fetch_add(*item);
      }
    });
  }
  spin_until([&] { return started.load() == CONSUMERS; });
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(queue.push(i));
  queue.close();
  for (std::thread& consumer : consumers) consumer.join();
  EXPECT_EQ(taken.load(), 5);
  EXPECT_EQ(sum.load(), 15);
}

// Producers waiting on a full queue all wake on close and are refused; the
// item that filled the queue is still there for a consumer.
TEST(BoundedQueueTest, CloseWakesEveryWaitingProducer) {
  constexpr int PRODUCERS = 3;
  BoundedQueue<int> queue(1);
  EXPECT_TRUE(queue.push(0));
  std::atomic<int> started{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> producers;
  for (int p = 1; p <= PRODUCERS; ++p) {
    producers.emplace_back([&, p] {
      started.fetch_add(1);
      if (!queue.push(p)) refused.fetch_add(1);
    });
  }
  spin_until([&] { return started.load() == PRODUCERS; });
  queue.close();
  for (std::thread& producer : producers) producer.join();
  EXPECT_EQ(refused.load(), PRODUCERS);
  EXPECT_EQ(queue.pop(), 0);
  EXPECT_EQ(queue.pop(), std::nullopt);
}

}  // namespace
