#include "capture/segment_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

#include "capture/capture_reader.h"
#include "capture/spin_wait.h"

namespace {

constexpr std::uint64_t NO_LIMIT = std::numeric_limits<std::uint64_t>::max();

// A place in a segment's operations: block `block` of its list, `offset`
// bytes and `display` displays into it.
struct OperationPlace {
  std::size_t block = 0;
  std::size_t offset = 0;
  std::size_t display = 0;
};

// A block of the capture that a worker read: the line that opened it began
// at `open`, the block ended at `close`, and its operations begin at `at`.
struct BlockSpan {
  std::uint64_t open = 0;
  std::uint64_t close = 0;
  OperationPlace at;
};

// The operation blocks that are not in use, shared by the workers and the
// calling thread, so that their number stays that of the segments in hand.
class BlockStore {
 public:
  std::unique_ptr<OperationBlock> take() {
    {
      std::lock_guard lock(mutex_);
      if (!free_.empty()) {
        std::unique_ptr<OperationBlock> block = std::move(free_.back());
        free_.pop_back();
        block->clear();
        return block;
      }
    }
    auto block = std::make_unique_for_overwrite<OperationBlock>();
    block->clear();
    return block;
  }

  void give_back(std::vector<std::unique_ptr<OperationBlock>>& blocks) {
    std::lock_guard lock(mutex_);
    for (auto& block : blocks) free_.push_back(std::move(block));
    blocks.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<OperationBlock>> free_;
};

// What a worker read of one segment.
struct Segment {
  // Whether the segment holds a line start, and the first one.
  bool has_start = false;
  std::uint64_t start = 0;
  // Where the worker's reading stopped: between blocks at a line start past
  // the segment, or, when `ended`, at the end of the capture's data.
  std::uint64_t end = 0;
  bool ended = false;
  // False when the worker failed (its reading, or its storage); the calling
  // thread then reads the segment itself, and meets the failure if it is
  // one of the true scan.
  bool usable = false;
  std::vector<BlockSpan> spans;
  std::vector<std::unique_ptr<OperationBlock>> operations;

  // The place in the operations where the worker stood between blocks at
  // `at`, which lies before `end`; nothing when it did not.
  std::optional<OperationPlace> between_blocks_at(std::uint64_t at) const {
    if (!usable || !has_start || at < start || at >= end) return std::nullopt;
    auto after =
        std::lower_bound(spans.begin(), spans.end(), at,
                         [](const BlockSpan& span, std::uint64_t at) { return span.open < at; });
    if (after != spans.begin() && std::prev(after)->close > at) return std::nullopt;
    if (after != spans.end()) return after->at;
    return OperationPlace{operations.size(), 0, 0};
  }
};

// Finds the first line start of the segment [begin, end) of `source`: the
// offset behind the first line feed at or after begin - 1.
std::optional<std::uint64_t> first_line_start(const ByteSource& source, std::uint64_t begin,
                                              std::uint64_t end) {
  if (begin == 0) return 0;
  std::array<char, 4096> bytes;
  for (std::uint64_t at = begin - 1; at + 1 < end;) {
    std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), end - 1 - at));
    std::size_t got = source.read_at(at, {bytes.data(), want});
    if (got == 0) break;
    const char* line_feed = static_cast<const char*>(std::memchr(bytes.data(), '\n', got));
    if (line_feed != nullptr) return at + static_cast<std::uint64_t>(line_feed - bytes.data()) + 1;
    at += got;
  }
  return std::nullopt;
}

// The sink and the watch of a worker's scan of one segment.
class SegmentRecorder final : public OperationSink, public TopLevelWatch {
 public:
  // Writes into `own`, the worker's block, and copies each full one into a
  // block of `blocks` (see copy_block_streaming).
  SegmentRecorder(BlockStore& blocks, Segment& segment, std::uint64_t stop_from,
                  OperationBlock& own)
      : blocks_(blocks), segment_(segment), stop_from_(stop_from), current_(&own) {
    current_->clear();
  }

  OperationBlock& first() { return *current_; }

  OperationBlock& exchange(OperationBlock&) override {
    hand_on();
    current_->clear();
    return *current_;
  }

  bool stop_before_line(const CaptureStream& capture) override {
    last_line_ = capture.position();
    last_line_at_ = place();
    return last_line_ >= stop_from_ && capture.at_line_start();
  }
  void block_opens(std::uint64_t open) override { segment_.spans.push_back({open, 0, place()}); }
  void block_ends(std::uint64_t close) override { segment_.spans.back().close = close; }

  // Ends the recording: the block being written joins the others.
  void finish() { hand_on(); }

  // Drops what was read from the last top-level line on: the data was cut
  // short while that line or the block it opened was read.
  void drop_from_last_line() {
    segment_.end = last_line_;
    while (!segment_.spans.empty() && segment_.spans.back().open >= last_line_) {
      segment_.spans.pop_back();
    }
    auto& operations = segment_.operations;
    std::vector<std::unique_ptr<OperationBlock>> dropped;
    for (std::size_t block = last_line_at_.block + 1; block < operations.size(); ++block) {
      dropped.push_back(std::move(operations[block]));
    }
    operations.resize(last_line_at_.block + 1);
    operations.back()->size = last_line_at_.offset;
    operations.back()->display_count = last_line_at_.display;
    blocks_.give_back(dropped);
  }

 private:
  OperationPlace place() const {
    return {segment_.operations.size(), current_->size, current_->display_count};
  }

  void hand_on() {
    std::unique_ptr<OperationBlock> block = blocks_.take();
    copy_block_streaming(*current_, *block);
    segment_.operations.push_back(std::move(block));
  }

  BlockStore& blocks_;
  Segment& segment_;
  std::uint64_t stop_from_;
  OperationBlock* current_;
  std::uint64_t last_line_ = 0;
  OperationPlace last_line_at_;
};

// The segments being read: workers take the next segment to read while it
// lies within a window of segments from the first one the calling thread
// still holds, and the calling thread waits for each one it needs.
class SegmentReaders {
 public:
  SegmentReaders(const ByteSource& source, std::uint64_t segment_size, std::size_t workers)
      : source_(source),
        segment_size_(segment_size),
        count_(static_cast<std::size_t>((source.size() + segment_size - 1) / segment_size)),
        window_(2 * workers + 2),
        segments_(window_),
        ready_(window_) {
    for (auto& ready : ready_) ready.store(NONE, std::memory_order_relaxed);
    threads_.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i) {
      try {
        auto own = std::make_unique_for_overwrite<OperationBlock>();
        threads_.emplace_back(
            [this, own = std::move(own)](std::stop_token stop) { work(stop, *own); });
      } catch (const std::system_error&) {
        if (threads_.empty()) throw;
        break;  // fewer workers do the same
      }
    }
  }

  // Stops the workers once their segments are read.
  ~SegmentReaders() {
    for (auto& thread : threads_) thread.request_stop();
  }

  // wait_for the segment that holds offset `at`.
  const Segment& segment_at(std::uint64_t at) {
    return wait_for(static_cast<std::size_t>(at / segment_size_));
  }

  // Waits for segment `index` (at least any index asked for before) to be
  // read and returns it; the segments before it are given up.
  const Segment& wait_for(std::size_t index) {
    if (index > held_) give_up_to(index);
    wait_until_read(index);
    return segments_[index % window_];
  }

 private:
  static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

  void wait_until_read(std::size_t index) {
    std::atomic<std::size_t>& ready = ready_[index % window_];
    auto read = [&] { return ready.load(std::memory_order_acquire) == index; };
    if (spin_wait::spin_until(read)) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, read);
  }

  void give_up_to(std::size_t index) {
    std::size_t claimed;
    {
      // Segments that no worker has taken yet are skipped.
      std::lock_guard lock(mutex_);
      claimed = std::min(next_, index);
      next_ = std::max(next_, index);
    }
    for (std::size_t i = held_; i < claimed; ++i) {
      // A segment still being read is waited for: its slot is to be reused.
      wait_until_read(i);
      Segment& segment = segments_[i % window_];
      blocks_.give_back(segment.operations);
      segment.spans.clear();
      ready_[i % window_].store(NONE, std::memory_order_relaxed);
    }
    std::lock_guard lock(mutex_);
    held_ = index;
    changed_.notify_all();
  }

  void work(const std::stop_token& stop, OperationBlock& own) {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, stop,
                           [&] { return next_ >= count_ || next_ < held_ + window_; })) {
          return;
        }
        if (next_ >= count_) return;
        index = next_++;
      }
      read_segment(index, segments_[index % window_], own);
      ready_[index % window_].store(index, std::memory_order_release);
      std::lock_guard lock(mutex_);
      changed_.notify_all();
    }
  }

  void read_segment(std::size_t index, Segment& segment, OperationBlock& own) {
    segment.has_start = segment.ended = segment.usable = false;
    std::uint64_t begin = index * segment_size_;
    bool last = index + 1 == count_;
    try {
      std::optional<std::uint64_t> start =
          first_line_start(source_, begin, last ? NO_LIMIT : begin + segment_size_);
      if (!start) {
        segment.usable = true;
        return;
      }
      segment.has_start = true;
      segment.start = *start;
      std::uint64_t stop_from = last ? NO_LIMIT : begin + segment_size_;
      std::uint64_t limit = last ? NO_LIMIT : begin + 2 * segment_size_;
      CaptureStream capture(source_, *start, limit);
      SegmentRecorder recorder(blocks_, segment, stop_from, own);
      OperationWriter out(recorder, recorder.first());
      bool stopped = read_capture_operations(capture, out, &recorder);
      recorder.finish();
      if (stopped || !capture.cut()) {
        segment.end = capture.position();
        segment.ended = !stopped;
      } else {
        recorder.drop_from_last_line();
      }
      segment.usable = true;
    } catch (...) {
      // Whatever failed here, the calling thread reads this part itself.
      segment.usable = false;
    }
  }

  const ByteSource& source_;
  std::uint64_t segment_size_;
  std::size_t count_;
  std::size_t window_;
  BlockStore blocks_;
  std::vector<Segment> segments_;
  // Per slot, the index of the segment read into it, or NONE.
  std::vector<std::atomic<std::size_t>> ready_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::size_t next_ = 0;  // the next segment to read
  std::size_t held_ = 0;  // the first segment the calling thread still holds
  // Last: started once everything above is ready, stopped and joined first.
  std::vector<std::jthread> threads_;
};

// Stops the calling thread's own reading at the first line start behind
// where it began at which some worker stood between blocks.
class MeetingWatch final : public TopLevelWatch {
 public:
  MeetingWatch(SegmentReaders& readers, std::uint64_t from, std::uint64_t size)
      : readers_(readers), from_(from), size_(size) {}
  bool stop_before_line(const CaptureStream& capture) override {
    std::uint64_t at = capture.position();
    if (at == from_ || at >= size_ || !capture.at_line_start()) return false;
    return readers_.segment_at(at).between_blocks_at(at).has_value();
  }
  void block_opens(std::uint64_t) override {}
  void block_ends(std::uint64_t) override {}

 private:
  SegmentReaders& readers_;
  std::uint64_t from_;
  std::uint64_t size_;
};

// The calling thread reads the capture itself from `from`, where the true
// scan stands between blocks, applying as it goes. Returns the place where
// a worker's reading takes over, or nothing at the end of the data.
std::optional<std::uint64_t> read_alone_from(const ByteSource& source, std::uint64_t from,
                                             SegmentReaders& readers, OperationApplier& applier) {
  CaptureStream capture(source, from, NO_LIMIT);
  MeetingWatch watch(readers, from, source.size());
  if (!read_and_apply(capture, applier, &watch)) return std::nullopt;
  return capture.position();
}

void apply_from(OperationApplier& applier, const Segment& segment, OperationPlace place) {
  const auto& operations = segment.operations;
  for (std::size_t block = place.block; block < operations.size(); ++block) {
    if (block == place.block) {
      applier.apply(*operations[block], place.offset, place.display);
    } else {
      applier.apply(*operations[block]);
    }
  }
}

}  // namespace

void scan_capture_segments(const ByteSource& source, std::uint64_t segment_size,
                           std::size_t workers) {
  const std::uint64_t size = source.size();
  OperationApplier applier;
  SegmentReaders readers(source, std::max<std::uint64_t>(segment_size, 1),
                         std::max<std::size_t>(workers, 1));
  // `at` is where the true scan stands between blocks, all before it applied.
  std::uint64_t at = 0;
  while (at < size) {
    const Segment& segment = readers.segment_at(at);
    if (std::optional<OperationPlace> place = segment.between_blocks_at(at)) {
      apply_from(applier, segment, *place);
      if (segment.ended) break;
      at = segment.end;
      continue;
    }
    std::optional<std::uint64_t> met = read_alone_from(source, at, readers, applier);
    if (!met) break;
    at = *met;
  }
  applier.finish();
}
