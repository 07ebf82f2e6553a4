// BoundedQueue: the one way the program's threads hand work to each other.
//
// Items leave in the order they came, and the queue holds at most
// `capacity` of them: a producer that finds it full waits for room, so
// memory stays bounded whatever the sizes of the work. The queue's room is
// allocated when it is made; pushing and popping never allocate.
//
// Safe for any number of producers and consumers at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

template <class T>
class BoundedQueue {
 public:
  // REQUIRES: capacity >= 1. Raises std::bad_alloc when the room cannot be had.
  explicit BoundedQueue(std::size_t capacity) : slots_(capacity) {}

  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Waits for room and appends `item`. Returns false, and keeps nothing,
  // once the queue is closed.
  bool push(T item) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return closed_ || count_ < slots_.size(); });
    if (closed_) return false;
    slots_[(first_ + count_) % slots_.size()] = std::move(item);
    ++count_;
    items_.notify_one();
    return true;
  }

  // Waits for an item and takes the oldest. Nothing once the queue is closed
  // and every item pushed before has been taken.
  std::optional<T> pop() {
    std::unique_lock lock(mutex_);
    items_.wait(lock, [&] { return closed_ || count_ > 0; });
    if (count_ == 0) return std::nullopt;
    T item = std::move(slots_[first_]);
    first_ = (first_ + 1) % slots_.size();
    --count_;
    room_.notify_one();
    return item;
  }

  // Ends the queue: waiting producers return false, consumers take what is
  // left and then get nothing.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    room_.notify_all();
    items_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_;
  std::condition_variable items_;
  std::vector<T> slots_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool closed_ = false;
};
