#include "parallel/chunk_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <optional>

#include "parallel/copy_past_cache.h"

namespace {
// Each worker's chunks: one it reads and parses, one parsed and waiting, one
// the calling thread reads and one where a block runs on into the next,
// while the appliers apply the ones before.
constexpr std::size_t CHUNKS_PER_WORKER = 4;
}  // namespace

ChunkReader::ChunkReader(ByteSource& source, std::size_t chunk_size, std::size_t workers,
                         ChunkRoom& room)
    : source_(source),
      room_(room),
      size_(*source.size()),
      chunk_size_(std::max<std::size_t>(chunk_size, 1)),
      last_index_(std::numeric_limits<std::uint64_t>::max()) {
  // Never more chunks than the capture fills.
  std::uint64_t chunks = size_ / chunk_size_ + 1;
  workers = static_cast<std::size_t>(std::clamp<std::uint64_t>(workers, 1, chunks));
  std::size_t per_worker = static_cast<std::size_t>(
      std::min<std::uint64_t>(CHUNKS_PER_WORKER, (chunks + workers - 1) / workers + 2));
  if (room_.chunk_size_ != chunk_size_) {
    room_.chunks_.clear();
    room_.parses_.clear();
    room_.chunk_size_ = chunk_size_;
  }
  // Room for all of them to come back, so that the destructor need not
  // allocate.
  room_.chunks_.reserve(std::max(room_.chunks_.size(), workers * per_worker));
  room_.parses_.reserve(std::max(room_.parses_.size(), workers));
  std::vector<std::unique_ptr<Lane>> lanes;
  for (std::size_t w = 0; w < workers; ++w) {
    auto lane = std::make_unique<Lane>();
    lane->number = w;
    lane->free = std::make_unique<ChunkQueue>(per_worker);
    lane->parsed = std::make_unique<ChunkQueue>(per_worker);
    lane->parse = take_parse();
    for (std::size_t i = 0; i < per_worker; ++i) lane->chunks.push_back(take_chunk());
    lanes.push_back(std::move(lane));
  }
  // Every worker waits for its first free chunk, which it gets only once
  // the lanes that started are known: their count is every worker's stride.
  // Room first: once a thread runs, nothing here may fail.
  lanes_.reserve(workers);
  workers_.reserve(workers);
  for (auto& lane : lanes) {
    Lane* own = lane.get();
    auto worker = platform::Thread::start(THREAD_STACK, [this, own] { read_chunks(*own); });
    if (!worker) break;
    lanes_.push_back(std::move(lane));
    workers_.push_back(std::move(*worker));
  }
  for (auto& lane : lanes_) {
    for (auto& chunk : lane->chunks) lane->free->push(chunk.get());
  }
}

ChunkReader::~ChunkReader() {
  // Whoever waits on a queue wakes up and ends.
  for (auto& lane : lanes_) {
    lane->free->close();
    lane->parsed->close();
  }
  workers_.clear();
  // What the lanes of workers that never started held went when the
  // constructor ended.
  for (auto& lane : lanes_) {
    for (auto& chunk : lane->chunks) {
      // Another capture's reader takes it next.
      assert(chunk->holds.load(std::memory_order_relaxed) == 0);
      room_.chunks_.push_back(std::move(chunk));
    }
    room_.parses_.push_back(std::move(lane->parse));
  }
}

std::unique_ptr<Chunk> ChunkReader::take_chunk() {
  if (room_.chunks_.empty()) return std::make_unique<Chunk>(chunk_size_);
  std::unique_ptr<Chunk> chunk = std::move(room_.chunks_.back());
  room_.chunks_.pop_back();
  return chunk;
}

std::unique_ptr<ChunkParse> ChunkReader::take_parse() {
  if (room_.parses_.empty()) return std::make_unique<ChunkParse>(chunk_size_);
  std::unique_ptr<ChunkParse> parse = std::move(room_.parses_.back());
  room_.parses_.pop_back();
  return parse;
}

void ChunkReader::read_chunk(Chunk& chunk, std::uint64_t index, ChunkParse& parse) {
  chunk.offset = index * chunk_size_;
  std::uint64_t left = chunk.offset < size_ ? size_ - chunk.offset : 0;
  std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size_, left));
  std::optional<std::size_t> got = source_.read(chunk.offset, {chunk.bytes.get(), wanted});
  chunk.size = wanted;
  chunk.last = chunk.offset + chunk_size_ >= size_;
  if (!got || *got != wanted) {
    // The calling thread reads these bytes by itself, and fails only if
    // that fails too. (A file that shrinks while it is read ends there.)
    chunk.state = Chunk::State::READ_FAILED;
    return;
  }
  // Nothing behind a 0x1A is ever read.
  chunk.last = chunk.last || std::memchr(chunk.bytes.get(), '\x1A', chunk.size) != nullptr;
  parse_chunk(chunk.view(), chunk.offset, chunk.last, parse);
  copy_past_cache(chunk.operations.get(), parse.batch.bytes().data(), parse.size);
  // Within the room the chunk's blocks took when it was made.
  chunk.parse = static_cast<const ParseSpans&>(parse);
  chunk.state = Chunk::State::PARSED;
}

void ChunkReader::read_chunks(Lane& lane) {
  for (std::uint64_t index = lane.number;; index += lanes_.size()) {
    if (index > last_index_.load(std::memory_order_acquire)) break;
    std::optional<Chunk*> free = lane.free->pop();
    if (!free) break;
    Chunk& chunk = **free;
    read_chunk(chunk, index, *lane.parse);
    if (chunk.last) {
      std::uint64_t known = last_index_.load(std::memory_order_relaxed);
      while (index < known && !last_index_.compare_exchange_weak(known, index)) {
      }
    }
    if (!lane.parsed->push(&chunk)) break;
  }
  lane.parsed->close();
}

Chunk* ChunkReader::next() {
  std::optional<Chunk*> parsed = lanes_[taken_ % lanes_.size()]->parsed->pop();
  if (!parsed) return nullptr;
  ++taken_;
  Chunk* chunk = *parsed;
  chunk->holds.store(1, std::memory_order_relaxed);
  return chunk;
}

void ChunkReader::release(Chunk* chunk) {
  if (chunk->holds.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  std::size_t lane = static_cast<std::size_t>(chunk->offset / chunk_size_ % lanes_.size());
  lanes_[lane]->free->push(chunk);
}
