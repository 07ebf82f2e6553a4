/*
 * A ring of eight blocks passes file data from one reading thread to one taker. Both sides count
 * blocks in counters that only grow, and a block's slot is its number modulo the ring's size. Each
 * side spins before it sleeps on the condition variable.
 */
#include "capture/read_ahead.h"

#include "capture/spin_wait.h"

ReadAhead::Block ReadAhead::read_block(std::FILE* file, char* data) {
  Block block;
  block.data = data;
  block.size = std::fread(data, 1, BLOCK, file);
  // An error after some bytes leaves this false, so those bytes still count as data.
  block.failed = block.size == 0 && std::ferror(file) != 0;
  return block;
}

ReadAhead::ReadAhead(std::FILE* file)
    : bytes_(std::make_unique_for_overwrite<char[]>(SLOTS * BLOCK)),
      thread_([this, file](std::stop_token stop) { read_blocks(stop, file); }) {}

ReadAhead::~ReadAhead() {
  // The request wakes the thread's wait on changed_; the jthread's own
  // destructor, which runs next, joins it.
  thread_.request_stop();
}

void ReadAhead::read_blocks(const std::stop_token& stop, std::FILE* file) {
  for (;;) {
    std::size_t slot;
    if (filled_ - released_ == SLOTS) {
      spin_wait::spin_until(
          [&] { return filled_ - released_ <= SLOTS / 2 || stop.stop_requested(); });
    }
    {
      std::unique_lock lock(mutex_);
      if (filled_ - released_ == SLOTS) {
        // Wait until half the ring is free, so that each wake-up pays for
        // several reads.
        reader_waiting_ = true;
        bool free = changed_.wait(lock, stop, [&] { return filled_ - released_ <= SLOTS / 2; });
        reader_waiting_ = false;
        // False means a stop was requested while the ring was still over half full.
        if (!free) return;
      }
      slot = filled_ % SLOTS;
    }
    // Filled without the mutex: next() cannot reach this slot until filled_ counts it.
    Block& block = slots_[slot];
    block = read_block(file, bytes_.get() + slot * BLOCK);
    bool last = block.size == 0;
    {
      std::lock_guard lock(mutex_);
      ++filled_;
      if (taker_waiting_) changed_.notify_all();
    }
    if (last) return;
  }
}

ReadAhead::Block ReadAhead::next() {
  // Holding block 3 (released_ is 3), the taker needs block 4, so filled_ must exceed 4.
  std::size_t taken = released_ + (holding_ ? 1 : 0);
  spin_wait::spin_until([&] { return filled_ > taken; });
  std::unique_lock lock(mutex_);
  if (holding_) {
    ++released_;
    if (reader_waiting_ && filled_ - released_ <= SLOTS / 2) changed_.notify_all();
  }
  if (filled_ == released_) {
    taker_waiting_ = true;
    changed_.wait(lock, [&] { return filled_ > released_; });
    taker_waiting_ = false;
  }
  holding_ = true;
  return slots_[released_ % SLOTS];
}
