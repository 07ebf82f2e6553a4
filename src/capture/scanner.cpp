#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "capture/cores.h"
#include "capture/keywords.h"
#include "capture/segment_scan.h"
#include "capture/spin_wait.h"

bool read_capture_operations(CaptureStream& capture, OperationWriter& out, TopLevelWatch* watch) {
  LineBuffer line;
  while (!capture.eof()) {
    std::uint64_t start = capture.position();
    if (watch != nullptr && watch->stop_before_line(capture)) {
      out.commit();
      return true;
    }
    if (!capture.read_line(line)) continue;
    strip_line(line);
    int keyword = find_keyword(line.text(), TOP_KEYWORDS);
    std::uint16_t number = 0;
    if (keyword == TOP_SECTOR) {
      number = read_number(line.text().substr(TOP_KEYWORDS[TOP_SECTOR].size()));
      if (number == 0) continue;
    } else if (keyword < 0) {
      continue;
    }
    if (watch != nullptr) watch->block_opens(start);
    if (keyword == TOP_SECTOR) {
      parse_sector_display(number, capture, out);
    } else {
      parse_scout_report(capture, out);
    }
    if (watch != nullptr) watch->block_ends(capture.position());
  }
  out.commit();
  return false;
}

void read_capture_operations(CaptureStream& capture, OperationWriter& out) {
  read_capture_operations(capture, out, nullptr);
}

namespace {

// Raised on the reading thread to unwind it when the store's side has given
// up (its own failure) and will take no more blocks.
struct ReadingStopped {};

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
    copy_block_streaming(*own_, free);
    own_->clear();
    std::lock_guard lock(mutex_);
    ++published_;
    changed_.notify_all();
  }

  // The same for the reader's last block, with the reading's failure or null.
  void close(const std::stop_token& stop, std::exception_ptr failure) {
    OperationBlock& free = wait_for_free(stop);
    copy_block_streaming(*own_, free);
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
  explicit ApplyingSink(OperationApplier& applier) : applier_(applier) {}
  OperationBlock& exchange(OperationBlock& full) override {
    store_failed_ = true;  // until the block has been applied
    applier_.apply(full);
    store_failed_ = false;
    full.clear();
    return full;
  }
  bool store_failed() const { return store_failed_; }

 private:
  OperationApplier& applier_;
  bool store_failed_ = false;
};

}  // namespace

bool read_and_apply(CaptureStream& capture, OperationApplier& applier, TopLevelWatch* watch) {
  ApplyingSink sink(applier);
  auto block = std::make_unique_for_overwrite<OperationBlock>();
  block->clear();
  OperationWriter out(sink, *block);
  bool stopped;
  try {
    stopped = read_capture_operations(capture, out, watch);
  } catch (...) {
    // A failure of the reading leaves the operations before it to apply, as
    // the two-thread scan does; a failure of the store leaves nothing.
    if (sink.store_failed()) throw;
    out.truncate_to_commit();
    applier.apply(out.block());
    applier.finish();
    throw;
  }
  applier.apply(out.block());
  return stopped;
}

void scan_capture_stream_alone(CaptureStream& capture) {
  OperationApplier applier;
  read_and_apply(capture, applier, nullptr);
  applier.finish();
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

namespace {

// Segments of a large capture for the workers; smaller ones cost more in
// the lines read twice around their boundaries, larger ones in memory.
constexpr std::uint64_t SEGMENT_SIZE = 1 << 20;

// How many workers read segments of a regular file of `size` bytes: none
// when the capture is small. The store's thread bounds the scan from about
// four on; with fewer cores, one each is still quicker than the scan on two
// threads, which reads the whole capture on one.
std::size_t segment_workers(std::uint64_t size) {
  constexpr std::size_t MOST = 4;
  if (size < 4 * SEGMENT_SIZE) return 0;
  return std::min(MOST, usable_cores());
}

}  // namespace

void scan_capture(const std::string& path) {
  CaptureStream capture = CaptureStream::open_file(path);
  std::optional<std::uint64_t> size = capture.regular_file_size();
  if (std::size_t workers = size ? segment_workers(*size) : 0; workers != 0) {
    FileSource source(capture.file_descriptor(), *size, path);
    try {
      scan_capture_segments(source, SEGMENT_SIZE, workers);
      return;
    } catch (const std::system_error&) {
      // Not one worker: the capture is read as a pipe's would be.
    }
  }
  scan_capture_stream(capture);
}

void scan_capture_bytes(std::string_view bytes) {
  CaptureStream capture(bytes);
  scan_capture_stream(capture);
}
