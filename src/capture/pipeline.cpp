#include "pipeline.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "appliers.h"
#include "capture/capture_reader.h"
#include "capture_scan.h"
#include "chunk.h"
#include "chunk_reading.h"
#include "line_reader.h"
#include "platform/platform.h"
#include "store/sector_loader.h"

namespace {

// The calling thread hands what it reads by itself over in batches of about
// this size, so that the loader's look-ahead has displays to look at.
constexpr std::size_t ALONE_BATCH = std::size_t{64} << 10;

// The bytes of capture that keep an applier busy enough to pay for its
// thread.
constexpr std::uint64_t APPLIER_BYTES = std::uint64_t{8} << 20;

// A capture cut into this many chunks or more takes chunks of the largest
// size; a smaller one takes smaller chunks, so that it is still cut into as
// many.
constexpr std::uint64_t CHUNKS_OF_A_SMALL_CAPTURE = 64;

// A capture of a known size below this is read on the calling thread alone
// (unless the settings name the threads): starting threads would cost it
// more than they save (doc/performance.md).
constexpr std::uint64_t SMALL_CAPTURE = std::uint64_t{256} << 10;

// The chunks the calling thread holds: a run of consecutive chunks, the one
// where it reads first.
class ChunkWindow {
 public:
  explicit ChunkWindow(ChunkReading& chunks) : chunks_(chunks) {}

  // The chunk that holds capture offset `at`, giving back every chunk before
  // it; a chunk whose reading failed, at or before `at`, when reading it again
  // fails too; null when the data ends at or before `at`.
  Chunk* chunk_at(std::uint64_t at) {
    for (;;) {
      while (!held_.empty()) {
        Chunk* first = held_.front();
        if (first->state == Chunk::State::READ_FAILED && !chunks_.read_again(*first)) {
          return first;
        }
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
  ChunkReading& chunks_;
  std::deque<Chunk*> held_;
};

// The bytes of the held chunks from an offset on, for the calling thread's
// own reading.
class WindowFeed final : public ByteFeed {
 public:
  WindowFeed(ChunkWindow& window, std::uint64_t at) : window_(window), at_(at) {}

  Next next(Piece& piece) override {
    Chunk* chunk = window_.chunk_at(at_);
    if (chunk == nullptr) return Next::END;
    if (chunk->state == Chunk::State::READ_FAILED) return Next::CUT;
    auto skip = static_cast<std::size_t>(at_ - chunk->offset);
    piece = {chunk->bytes.get() + skip, chunk->size - skip, at_};
    at_ = chunk->end();
    return Next::PIECE;
  }

 private:
  ChunkWindow& window_;
  std::uint64_t at_;  // the offset of the next byte to give
};

// The calling thread's part: the true scan of the capture, in order.
class InOrderScan {
 public:
  InOrderScan(ChunkReading& chunks, Appliers& appliers, const std::string& name)
      : window_(chunks), appliers_(appliers), name_(name) {}

  void run() {
    // `at` is where the true scan stands between blocks, all before it
    // handed over to be applied.
    std::uint64_t at = 0;
    for (;;) {
      Chunk* chunk = window_.chunk_at(at);
      if (chunk == nullptr) return;
      if (std::optional<std::size_t> place = takes_over(chunk, at)) {
        appliers_.apply(*chunk, *place);
        if (chunk->parse.ended) return;
        at = chunk->parse.end;
        continue;
      }
      std::optional<std::uint64_t> met = read_alone(at);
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

  // Reads the capture from `at` on by itself, one step at a time, until it
  // stands between blocks where a chunk's parse did too; returns that place,
  // or nothing at the end of the data.
  std::optional<std::uint64_t> read_alone(std::uint64_t at) {
    WindowFeed feed(window_, at);
    LineReader in(feed, at);
    OwnBatch* own = &appliers_.own_batch();
    for (;;) {
      SectorBatch& batch = own->batch;
      std::size_t step_start = batch.size();
      Step step = scan_step(in, batch);
      if (in.cut()) {
        // A part of the capture cannot be read. What was read before it
        // stands, but for the display being read, which is left out whole.
        if (step == Step::DISPLAY) batch.truncate(step_start);
        appliers_.apply(*own);
        throw CaptureError(capture_error_message("read", name_));
      }
      std::uint64_t now = in.position();
      Chunk* chunk = in.eof() ? nullptr : window_.chunk_at(now);
      if (chunk == nullptr || takes_over(chunk, now)) {
        appliers_.apply(*own);
        if (chunk == nullptr) return std::nullopt;
        return now;
      }
      if (batch.size() >= ALONE_BATCH) {
        appliers_.apply(*own);
        own = &appliers_.own_batch();
      }
    }
  }

  ChunkWindow window_;
  Appliers& appliers_;
  const std::string& name_;
};

// The reading with the given threads and chunks.
void read_with(ChunkSource& source, const std::string& name, SectorStore& store,
               const ReadingSettings& settings) {
  // One thread per usable core, up to the most that pay (doc/performance.md),
  // and no more than a capture of a known size has work for: a chunk for
  // each worker, some megabytes of displays for each applier.
  std::size_t cores = platform::usable_cores();
  std::size_t workers = std::min(cores, ReadingSettings::MAX_WORKERS);
  std::size_t appliers = std::min(cores, ReadingSettings::MAX_APPLIERS);
  std::size_t chunk_size = ReadingSettings::LARGEST_CHUNK;
  if (std::optional<std::uint64_t> size = source.size()) {
    chunk_size = static_cast<std::size_t>(std::clamp<std::uint64_t>(
        *size / CHUNKS_OF_A_SMALL_CAPTURE, ReadingSettings::SMALLEST_CHUNK, chunk_size));
    std::uint64_t chunks = *size / chunk_size + 1;
    workers = static_cast<std::size_t>(std::min<std::uint64_t>(workers, chunks));
    appliers =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(*size / APPLIER_BYTES, 1, appliers));
  }
  if (settings.chunk_size != 0) chunk_size = settings.chunk_size;
  if (settings.workers != 0) workers = settings.workers;
  if (settings.appliers != 0) appliers = settings.appliers;
  if (!settings.threads) workers = appliers = 0;
  // Declared in this order, they end the other way round: the appliers are
  // joined before the chunks they apply go, and the loader finishes last,
  // also when an exception leaves here.
  SectorLoader loader(store, std::max<std::size_t>(appliers, 1));
  ChunkReading chunks(source, chunk_size, workers, settings.threads);
  Appliers apply(loader, chunks, appliers);
  InOrderScan(chunks, apply, name).run();
  apply.finish();
}

// The reading on the calling thread alone, in the smallest chunks: the least
// room a reading can take.
constexpr ReadingSettings ALONE{.chunk_size = ReadingSettings::SMALLEST_CHUNK, .threads = false};

}  // namespace

void read_in_chunks(ChunkSource& source, const std::string& name, SectorStore& store,
                    const ReadingSettings& settings) {
  // The parallel reading's room (its chunks, the threads' stacks) must never
  // take what the store needs: a run that completes under some limit of its
  // memory must complete under every larger one. So a capture is read alone,
  // in the least room and with a heap that behaves the same in every run,
  // when the process's memory is limited; and when storage runs out in the
  // parallel reading all the same, a capture that can be read again is read
  // again alone: only then is storage short. (The settled heap costs the
  // parallel reading a fifth of its speed, so only a limited run has it.)
  bool limited = platform::memory_is_limited();
  std::optional<std::uint64_t> size = source.size();
  bool small = size && *size < SMALL_CAPTURE && settings.workers == 0 && settings.appliers == 0;
  if (limited || small || !settings.threads) {
    ReadingSettings alone = settings;
    alone.threads = false;
    if (limited) {
      platform::settle_heap();
      if (alone.chunk_size == 0) alone.chunk_size = ALONE.chunk_size;
    }
    read_with(source, name, store, alone);
    return;
  }
  bool again = size.has_value() && store.size() == 0;
  try {
    read_with(source, name, store, settings);
    return;
  } catch (const std::bad_alloc&) {
    if (!again) throw;
  }
  // Out of the handler, so that the exception's own storage is gone too.
  store.free_all_sectors();
  platform::release_free_memory();
  read_with(source, name, store, ALONE);
}
