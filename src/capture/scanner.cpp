#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>

#include "capture/capture_reader.h"
#include "capture/keywords.h"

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

// The blocks between the reading thread and the store's: a ring of a fixed
// number of blocks, so memory stays the same whatever the capture's length.
// The reader fills the blocks in ring order and hands each over; the store's
// side applies them in the same order and gives each back. Blocks are large,
// so a plain mutex and condition variable cost nothing measurable.
class OperationQueue {
 public:
  static constexpr std::size_t BLOCKS = 8;

  OperationQueue() : blocks_(std::make_unique_for_overwrite<OperationBlock[]>(BLOCKS)) {}

  // The reader's side. The reader owns the block at published_ % BLOCKS.
  OperationBlock& first_block() {
    blocks_[0].clear();
    return blocks_[0];
  }

  // Hands the reader's block over and waits until the next one is free.
  // Raises ReadingStopped when `stop` is requested first.
  OperationBlock& publish(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    ++published_;
    changed_.notify_all();
    if (stop.stop_requested() ||
        !changed_.wait(lock, stop, [&] { return published_ - released_ < BLOCKS; })) {
      throw ReadingStopped{};
    }
    OperationBlock& next = blocks_[published_ % BLOCKS];
    next.clear();
    return next;
  }

  // Hands the reader's block over as the last one, with the reading's
  // failure or null.
  void close(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    ++published_;
    closed_ = true;
    failure_ = std::move(failure);
    changed_.notify_all();
  }

  // The store's side: waits for the next block; null once the last one has
  // been given back.
  const OperationBlock* next() {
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
  std::unique_ptr<OperationBlock[]> blocks_;
  std::mutex mutex_;
  // _any: its wait can be interrupted through a std::stop_token.
  std::condition_variable_any changed_;
  std::size_t published_ = 0;
  std::size_t released_ = 0;
  bool closed_ = false;
  std::exception_ptr failure_;
};

class QueueSink final : public OperationSink {
 public:
  QueueSink(OperationQueue& queue, std::stop_token stop) : queue_(queue), stop_(std::move(stop)) {}
  OperationBlock& exchange(OperationBlock&) override { return queue_.publish(stop_); }

 private:
  OperationQueue& queue_;
  std::stop_token stop_;
};

// The reading thread: every way out of it but a stop closes the queue.
void read_into_queue(std::stop_token stop, CaptureStream& capture, OperationQueue& queue) {
  QueueSink sink(queue, stop);
  OperationWriter out(sink, queue.first_block());
  try {
    read_capture_operations(capture, out);
    queue.close(nullptr);
  } catch (const ReadingStopped&) {
    // The store's side has failed and is waiting for this thread to end.
  } catch (...) {
    out.truncate_to_commit();
    queue.close(std::current_exception());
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
