// ReadAhead: reads a capture file on a thread of its own, a few blocks ahead
// of the thread that splits it into lines, so that the kernel's copying of
// the file overlaps the reading of lines.
//
// The blocks are read exactly as the reader would read them itself: one
// std::fread of up to BLOCK bytes each, in order, until one returns no byte.
// A block that the reader has taken stays its own (it may write into it)
// until it takes the next one.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

class ReadAhead {
 public:
  static constexpr std::size_t BLOCK = 32 * 1024;

  // What one std::fread gave: `size` bytes at `data`, and whether the
  // stream's error indicator was set after it.
  struct Block {
    char* data = nullptr;
    std::size_t size = 0;
    bool failed = false;
  };

  // One std::fread of up to BLOCK bytes of `file` into `data`: the read that
  // the reading thread makes, and that a reader without one makes itself.
  static Block read_block(std::FILE* file, char* data);

  // Starts reading `file`, which the caller keeps open and owns, and does
  // not use, until this object is destroyed. Raises std::system_error when
  // no thread can be started, std::bad_alloc when the ring cannot be had.
  explicit ReadAhead(std::FILE* file);
  // Stops the reading thread and waits for it to end.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Gives back the block taken last, if any, and returns the next one,
  // waiting for it. After a block of no bytes (the end of the file, or a
  // failure) it is not to be called again.
  Block next();

 private:
  // Enough blocks that the reading thread runs ahead by more than one read
  // while the other side splits lines; waking it costs a system call, so it
  // waits until half of them are free again.
  static constexpr std::size_t SLOTS = 8;

  void read_blocks(const std::stop_token& stop, std::FILE* file);

  std::unique_ptr<char[]> bytes_;
  Block slots_[SLOTS];
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Changed under the mutex; atomic so that a waiter can spin on them first.
  std::atomic<std::size_t> filled_ = 0;    // blocks read so far
  std::atomic<std::size_t> released_ = 0;  // blocks given back so far
  bool holding_ = false;                   // the taker has block number released_
  bool reader_waiting_ = false;
  bool taker_waiting_ = false;
  // Last: it starts once everything above is ready, and is stopped and
  // joined first.
  std::jthread thread_;
};
