#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVAXEN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVAXEN_SANITIZED 1
#endif
#endif

#if defined(__SSE2__) && !defined(KORVAXEN_SANITIZED)
#include <emmintrin.h>
#endif

#include "capture/capture_reader.h"
#include "capture/keywords.h"
#include "capture/spin_wait.h"

void read_capture_operations(CaptureStream& capture, OperationWriter& out) {
  LineBuffer line;
  while (!capture.eof()) {
    if (!capture.read_line(line)) continue;
    strip_line(line);
    switch (find_keyword(line.text(), TOP_KEYWORDS)) {
      case TOP_SECTOR: {
        std::uint16_t number = read_number(line.text().substr(TOP_KEYWORDS[TOP_SECTOR].size()));
        if (number != 0) parse_sector_display(number, capture, out);
        break;
      }
      case TOP_SCOUT_REPORT:
      case TOP_BATTLE_GROUP_REPORT:
        parse_scout_report(capture, out);
        break;
      default:
        break;
    }
  }
  out.commit();
}

namespace {

// Raised on the reading thread to unwind it when the store's side has given
// up (its own failure) and will take no more blocks.
struct ReadingStopped {};

// Copies `size` bytes to `to`, which is aligned to 64 bytes, with stores
// that bypass the cache where the processor has them (SSE2). The sanitizers
// cannot see such stores, so their builds take the plain copy, which they
// check.
void stream_copy(char* to, const char* from, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__) && !defined(KORVAXEN_SANITIZED)
  for (; at + 64 <= size; at += 64) {
    for (std::size_t part = 0; part < 64; part += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at + part));
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + at + part), bytes);
    }
  }
  // These stores are not ordered with the others: all of them must be done
  // before the block is handed over.
  _mm_sfence();
#endif
  if (at < size) std::memcpy(to + at, from + at, size - at);
}

// Copies the operations of `from` into `to`, a block of the ring. The store's
// thread reads `to` next; had the reader written its operations into the
// ring's blocks directly, each line it wrote would still sit in the other
// thread's cache from the block's last round, and the reader would wait for
// every one of them to be taken back (on some placements of the two threads
// that doubled the reading time). Its own block stays in its own cache, and
// the copy's stores bypass the cache.
void hand_over_copy(const OperationBlock& from, OperationBlock& to) {
  to.size = from.size;
  to.display_count = from.display_count;
  stream_copy(to.bytes.data(), from.bytes.data(), from.size);
  stream_copy(reinterpret_cast<char*>(to.displays.data()),
              reinterpret_cast<const char*>(from.displays.data()),
              from.display_count * sizeof from.displays[0]);
}

// The blocks between the reading thread and the store's: a ring of a fixed
// number of blocks, so memory stays the same whatever the capture's length.
// The reader writes into a block of its own and copies each full one into the
// next free block of the ring; the store's side applies the ring's blocks in
// the same order and gives each back. Blocks are large, so a plain mutex and
// condition variable cost nothing measurable.
class OperationQueue {
 public:
  static constexpr std::size_t BLOCKS = 8;

  OperationQueue()
      : blocks_(std::make_unique_for_overwrite<OperationBlock[]>(BLOCKS)),
        own_(std::make_unique_for_overwrite<OperationBlock>()) {
    own_->clear();
  }

  // The reader's own block, which it fills.
  OperationBlock& reader_block() { return *own_; }

  // Waits for a free block in the ring, copies the reader's block into it and
  // hands it over; the reader's block is empty afterwards. Raises
  // ReadingStopped when `stop` is requested first.
  void publish(const std::stop_token& stop) {
    OperationBlock& free = wait_for_free(stop);
    hand_over_copy(*own_, free);
    own_->clear();
    std::lock_guard lock(mutex_);
    ++published_;
    changed_.notify_all();
  }

  // The same for the reader's last block, with the reading's failure or null.
  void close(const std::stop_token& stop, std::exception_ptr failure) {
    OperationBlock& free = wait_for_free(stop);
    hand_over_copy(*own_, free);
    std::lock_guard lock(mutex_);
    ++published_;
    closed_ = true;
    failure_ = std::move(failure);
    changed_.notify_all();
  }

  // The store's side: waits for the next block; null once the last one has
  // been given back.
  const OperationBlock* next() {
    spin_wait::spin_until([&] { return released_ < published_ || closed_; });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return released_ < published_ || closed_; });
    return released_ < published_ ? &blocks_[released_ % BLOCKS] : nullptr;
  }

  // Gives back the block that next() returned.
  void release() {
    std::lock_guard lock(mutex_);
    ++released_;
    changed_.notify_all();
  }

  // Raises the reading's failure, if any, once next() returned null.
  void rethrow_failure() {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  OperationBlock& wait_for_free(const std::stop_token& stop) {
    spin_wait::spin_until([&] { return published_ - released_ < BLOCKS || stop.stop_requested(); });
    std::unique_lock lock(mutex_);
    if (stop.stop_requested() ||
        !changed_.wait(lock, stop, [&] { return published_ - released_ < BLOCKS; })) {
      throw ReadingStopped{};
    }
    return blocks_[published_ % BLOCKS];
  }

  std::unique_ptr<OperationBlock[]> blocks_;
  std::unique_ptr<OperationBlock> own_;
  std::mutex mutex_;
  // _any: its wait can be interrupted through a std::stop_token.
  std::condition_variable_any changed_;
  // Changed under the mutex; atomic so that a waiter can spin on them first.
  std::atomic<std::size_t> published_ = 0;
  std::atomic<std::size_t> released_ = 0;
  std::atomic<bool> closed_ = false;
  std::exception_ptr failure_;
};

class QueueSink final : public OperationSink {
 public:
  QueueSink(OperationQueue& queue, std::stop_token stop) : queue_(queue), stop_(std::move(stop)) {}
  OperationBlock& exchange(OperationBlock& full) override {
    queue_.publish(stop_);
    return full;
  }

 private:
  OperationQueue& queue_;
  std::stop_token stop_;
};

// The reading thread: every way out of it but a stop closes the queue.
void read_into_queue(std::stop_token stop, CaptureStream& capture, OperationQueue& queue) {
  QueueSink sink(queue, stop);
  OperationWriter out(sink, queue.reader_block());
  try {
    try {
      read_capture_operations(capture, out);
    } catch (const ReadingStopped&) {
      throw;
    } catch (...) {
      out.truncate_to_commit();
      queue.close(stop, std::current_exception());
      return;
    }
    queue.close(stop, nullptr);
  } catch (const ReadingStopped&) {
    // The store's side has failed and is waiting for this thread to end.
  }
}

// Applies each block as soon as it is full, on the reading thread itself.
class ApplyingSink final : public OperationSink {
 public:
  OperationBlock& exchange(OperationBlock& full) override {
    store_failed_ = true;  // until the block has been applied
    applier.apply(full);
    store_failed_ = false;
    full.clear();
    return full;
  }
  bool store_failed() const { return store_failed_; }

  OperationApplier applier;

 private:
  bool store_failed_ = false;
};

}  // namespace

void scan_capture_stream_alone(CaptureStream& capture) {
  ApplyingSink sink;
  auto block = std::make_unique_for_overwrite<OperationBlock>();
  block->clear();
  OperationWriter out(sink, *block);
  try {
    read_capture_operations(capture, out);
  } catch (...) {
    // A failure of the reading leaves the operations before it to apply, as
    // the two-thread scan does; a failure of the store leaves nothing.
    if (sink.store_failed()) throw;
    out.truncate_to_commit();
    sink.applier.apply(out.block());
    sink.applier.finish();
    throw;
  }
  sink.applier.apply(out.block());
  sink.applier.finish();
}

void scan_capture_stream(CaptureStream& capture) {
  // Its thread and ring are allocated here, on the calling thread, before the
  // reading thread starts: the store's allocations and these then come in
  // the same order in every run.
  capture.start_read_ahead();
  OperationQueue queue;
  // Declared after the queue, so that it is destroyed first: when applying
  // fails, its destructor asks the reader to stop and waits for it to end.
  std::jthread reader;
  try {
    reader = std::jthread(read_into_queue, std::ref(capture), std::ref(queue));
  } catch (const std::system_error&) {
    scan_capture_stream_alone(capture);
    return;
  }
  OperationApplier applier;
  while (const OperationBlock* block = queue.next()) {
    applier.apply(*block);
    queue.release();
  }
  applier.finish();
  reader.join();
  queue.rethrow_failure();
}

void scan_capture(const std::string& path) {
  CaptureStream capture = CaptureStream::open_file(path);
  scan_capture_stream(capture);
}

void scan_capture_bytes(std::string_view bytes) {
  CaptureStream capture(bytes);
  scan_capture_stream(capture);
}
