#include "parallel/parallel_reader.h"

#include <algorithm>
#include <cassert>
#include <deque>
#include <memory>
#include <optional>

#include "block_scan.h"
#include "line_reader.h"
#include "parallel/appliers.h"
#include "parallel/chunk.h"
#include "parallel/chunk_reader.h"
#include "plain_reader.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "store/sector_loader.h"

namespace {

// The calling thread hands what it reads by itself over in batches of about
// this size, so that the loader's look-ahead has displays to look at.
constexpr std::size_t SCAN_BATCH = std::size_t{64} << 10;

// Where the calling thread reads by itself, it mostly reads a block or two
// across a chunk's edge: its reads start at this size.
constexpr std::size_t FIRST_SCAN_READ = 4096;

// The bytes of capture that keep an applier busy enough to pay for its
// thread.
constexpr std::uint64_t APPLIER_BYTES = std::uint64_t{8} << 20;

// A capture cut into this many chunks or more takes chunks of the largest
// size; a smaller one takes smaller chunks, so that it is still cut into as
// many.
constexpr std::uint64_t CHUNKS_OF_A_SMALL_CAPTURE = 64;

// The chunks the calling thread holds: a run of consecutive chunks, the one
// where it reads first.
class ChunkWindow {
 public:
  explicit ChunkWindow(ChunkReader& chunks) : chunks_(chunks) {}
  ~ChunkWindow() {
    for (Chunk* chunk : held_) chunks_.release(chunk);
  }
  ChunkWindow(const ChunkWindow&) = delete;
  ChunkWindow& operator=(const ChunkWindow&) = delete;

  // The chunk that holds capture offset `at`, giving back every chunk before
  // it; null when the data ends at or before `at`.
  Chunk* chunk_at(std::uint64_t at) {
    for (;;) {
      while (!held_.empty()) {
        Chunk* first = held_.front();
        if (first->end() > at) return first;
        if (first->last) return nullptr;
        chunks_.release(first);
        held_.pop_front();
      }
      Chunk* next = chunks_.next();
      if (next == nullptr) return nullptr;
      held_.push_back(next);
    }
  }

 private:
  ChunkReader& chunks_;
  std::deque<Chunk*> held_;
};

// The calling thread's part: the true scan of the capture, in order.
class InOrderScan {
 public:
  // Raises std::bad_alloc when its room cannot be had.
  InOrderScan(ByteSource& source, ChunkReader& chunks, Appliers& appliers)
      : source_(source),
        room_(std::make_unique_for_overwrite<char[]>(LineReader::LARGEST_READ)),
        chunks_(chunks),
        window_(chunks),
        appliers_(appliers) {}

  void run() {
    // `at` is where the true scan stands between blocks, all before it
    // handed over to be applied.
    std::uint64_t at = 0;
    for (;;) {
      Chunk* chunk = window_.chunk_at(at);
      if (chunk == nullptr) return;
      if (std::optional<std::size_t> place = takes_over(chunk, at)) {
        appliers_.apply(*chunk, *place, chunks_);
        if (chunk->parse.ended) return;
        at = chunk->parse.end;
        continue;
      }
      std::optional<std::uint64_t> met = scan_from(at);
      if (!met) return;
      at = *met;
    }
  }

 private:
  // Where in its batch the chunk's parse takes over from the true scan at
  // `at`, when it stood between blocks there and read on from there.
  static std::optional<std::size_t> takes_over(const Chunk* chunk, std::uint64_t at) {
    if (chunk->state != Chunk::State::PARSED || at >= chunk->parse.end) return std::nullopt;
    return chunk->parse.between_blocks_at(at);
  }

  // Reads the capture from `at` on by itself, step by step as the plain
  // reader does, until it stands between blocks where a chunk's parse did
  // too; returns that place, or nothing at the end of the data. Raises
  // CaptureError when the capture cannot be read, after handing over what
  // the plain reader would have kept.
  std::optional<std::uint64_t> scan_from(std::uint64_t at) {
    LineReader in(source_, at, {room_.get(), LineReader::LARGEST_READ}, FIRST_SCAN_READ);
    ScanBatch* scan = &appliers_.scan_batch();
    for (;;) {
      SectorBatch& batch = scan->batch;
      std::size_t step_start = batch.size();
      Step step = scan_step(in, batch);
      if (in.cut()) {
        if (step == Step::DISPLAY) batch.truncate(step_start);
        appliers_.apply(*scan);
        throw CaptureError(capture_error_message("read", source_.name()));
      }
      std::uint64_t now = in.position();
      Chunk* chunk = in.eof() ? nullptr : window_.chunk_at(now);
      if (chunk == nullptr || takes_over(chunk, now)) {
        appliers_.apply(*scan);
        if (chunk == nullptr) return std::nullopt;
        return now;
      }
      if (batch.size() >= SCAN_BATCH) {
        appliers_.apply(*scan);
        scan = &appliers_.scan_batch();
      }
    }
  }

  ByteSource& source_;
  std::unique_ptr<char[]> room_;  // what it reads by itself is read into
  ChunkReader& chunks_;
  ChunkWindow window_;
  Appliers& appliers_;
};

// The applier threads that captures of about `bytes` bytes call for: one
// per usable core, up to the most that pay (doc/performance.md), and no more
// than some megabytes of displays for each.
std::size_t appliers_for(std::uint64_t bytes, const ParallelSettings& settings) {
  if (settings.appliers != 0) return settings.appliers;
  std::size_t cores = platform::usable_cores();
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(
      bytes / APPLIER_BYTES, 1, std::min(cores, ParallelSettings::MAX_APPLIERS)));
}

}  // namespace

struct ParallelReading::Parts {
  Parts(SectorStore& store, std::size_t appliers)
      : loader(store, appliers), apply(loader, appliers) {}

  // Declared in this order, they end the other way round: the appliers are
  // joined first, then the loader finishes, also when an exception ends the
  // reading, and the chunks go last.
  ChunkRoom room;
  SectorLoader loader;
  Appliers apply;
  bool finished = false;
};

ParallelReading::ParallelReading(SectorStore& store, std::uint64_t bytes,
                                 const ParallelSettings& settings)
    : settings_(settings), parts_(std::make_unique<Parts>(store, appliers_for(bytes, settings))) {}

ParallelReading::~ParallelReading() = default;

void ParallelReading::read(ByteSource& source) {
  assert(!parts_->finished);
  // A worker for each usable core, up to the most that pay, and chunks of a
  // size that gives each worker some.
  std::uint64_t size = *source.size();
  std::size_t chunk_size = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(size / CHUNKS_OF_A_SMALL_CAPTURE, ParallelSettings::SMALLEST_CHUNK,
                                ParallelSettings::LARGEST_CHUNK));
  std::size_t workers = std::min(platform::usable_cores(), ParallelSettings::MAX_WORKERS);
  if (settings_.chunk_size != 0) chunk_size = settings_.chunk_size;
  if (settings_.workers != 0) workers = settings_.workers;

  ChunkReader chunks(source, chunk_size, workers, parts_->room);
  if (chunks.workers() == 0) {
    // The loader is the calling thread's alone again before it reads.
    parts_->apply.wait_until_applied();
    read_capture(source, parts_->loader);
    return;
  }
  // Every chunk of this capture is applied and back before the reader ends,
  // also when an exception ends the reading.
  struct Applied {
    Appliers& apply;
    ~Applied() { apply.wait_until_applied(); }
  } applied{parts_->apply};
  InOrderScan(source, chunks, parts_->apply).run();
}

void ParallelReading::finish() {
  if (parts_->finished) return;
  parts_->finished = true;
  parts_->apply.finish();
  parts_->loader.finish();
}

void read_capture_in_parallel(ByteSource& source, SectorStore& store,
                              const ParallelSettings& settings) {
  bool again = store.size() == 0;
  try {
    ParallelReading reading(store, *source.size(), settings);
    reading.read(source);
    reading.finish();
    return;
  } catch (const std::bad_alloc&) {
    if (!again) throw;
  }
  // Out of the handler, so that the exception's own storage is gone too.
  store.free_all_sectors();
  platform::release_free_memory();
  read_capture(source, store);
}
