#include "chunk_reading.h"

#include <algorithm>
#include <new>

ChunkReading::ChunkReading(ChunkSource& source, std::size_t chunk_size, std::size_t workers,
                           bool threads)
    : source_(source) {
  // Each worker parses one chunk while one or two wait parsed before the
  // calling thread, which holds two at a time: one it reads, and the next
  // where a block runs on into it; the appliers hold the ones they apply.
  std::size_t wanted = 2 * workers + 4;
  if (std::optional<std::uint64_t> size = source.size()) {
    // Never more chunks than the capture fills, and the two the calling
    // thread may hold beside.
    wanted = static_cast<std::size_t>(
        std::min<std::uint64_t>(wanted, *size / std::max<std::size_t>(chunk_size, 1) + 3));
  }
  make_chunks(std::max<std::size_t>(wanted, 3), std::max<std::size_t>(chunk_size, 1));
  workers = std::min(workers, chunks_.size() - 3);
  if (threads) start_threads(workers);
}

void ChunkReading::make_chunks(std::size_t wanted, std::size_t size) {
  // Fewer chunks, or smaller ones, do the same more slowly: only when not
  // even three small ones can be had is storage exhausted.
  for (;;) {
    try {
      while (chunks_.size() < wanted) chunks_.push_back(std::make_unique<Chunk>(size));
    } catch (const std::bad_alloc&) {
      if (chunks_.size() < 3) {
        chunks_.clear();
        if (size <= 4096) throw;
        size /= 2;
        continue;
      }
    }
    break;
  }
  free_ = std::make_unique<ChunkQueue>(chunks_.size());
  for (auto& chunk : chunks_) free_->push(chunk.get());
}

void ChunkReading::start_threads(std::size_t workers) {
  // The queues first: once a thread runs, nothing here allocates.
  for (std::size_t i = 0; i < std::max<std::size_t>(workers, 1); ++i) {
    parsed_.push_back(std::make_unique<ChunkQueue>(chunks_.size()));
    if (i < workers) to_parse_.push_back(std::make_unique<ChunkQueue>(chunks_.size()));
  }
  workers_.reserve(workers);
  for (std::size_t lane = 0; lane < workers; ++lane) {
    scratch_.push_back(std::make_unique<ChunkParse>(chunks_[0]->capacity));
  }
  for (std::size_t lane = 0; lane < workers; ++lane) {
    auto worker = platform::Thread::start(THREAD_STACK, [this, lane] { parse_chunks(lane); });
    if (!worker) break;
    workers_.push_back(std::move(*worker));
  }
  // The lanes are the workers that started (the source hands its chunks
  // straight to the calling thread when none did).
  for (std::size_t lane = workers_.size(); lane < to_parse_.size(); ++lane)
    to_parse_[lane]->close();
  to_parse_.resize(workers_.size());
  parsed_.resize(std::max<std::size_t>(workers_.size(), 1));
  source_thread_ = platform::Thread::start(THREAD_STACK, [this] { read_chunks(); });
  if (!source_thread_) {
    // Without the source thread the calling thread reads, and parses, alone.
    for (auto& queue : to_parse_) queue->close();
    workers_.clear();
    to_parse_.clear();
    parsed_.clear();
  }
}

ChunkReading::~ChunkReading() {
  // Whoever waits on a queue wakes up and ends.
  free_->close();
  for (auto& queue : to_parse_) queue->close();
  for (auto& queue : parsed_) queue->close();
  source_thread_.reset();
  workers_.clear();
}

void ChunkReading::read_chunks() {
  // A source with a size is read by the workers, several chunks at once; a
  // pipe here, in order.
  const bool in_order = !source_.size();
  std::uint64_t offset = 0;
  for (std::size_t index = 0;; ++index) {
    std::optional<Chunk*> free = free_->pop();
    if (!free) break;
    Chunk& chunk = **free;
    place_chunk(source_, chunk, offset);
    offset += chunk.capacity;
    if (in_order) read_chunk(source_, chunk);
    bool more = !chunk.last && chunk.state != Chunk::State::READ_FAILED;
    ChunkQueue& lane = to_parse_.empty() ? *parsed_[0] : *to_parse_[index % to_parse_.size()];
    if (!lane.push(&chunk) || !more) break;
  }
  for (auto& queue : to_parse_) queue->close();
  if (to_parse_.empty()) parsed_[0]->close();
}

void ChunkReading::parse_chunks(std::size_t lane) {
  ChunkParse& scratch = *scratch_[lane];
  while (std::optional<Chunk*> chunk = to_parse_[lane]->pop()) {
    Chunk& c = **chunk;
    if (c.state == Chunk::State::UNREAD) read_chunk(source_, c);
    if (c.state == Chunk::State::READ) {
      // The parse is made in the worker's own room, which stays in its
      // cache, and copied into the chunk past the cache (copy_streaming).
      parse_chunk(c.view(), c.offset, c.last, scratch);
      c.parse.copy_from(scratch);
      c.state = Chunk::State::PARSED;
    }
    if (!parsed_[lane]->push(&c)) break;
  }
  parsed_[lane]->close();
}

Chunk* ChunkReading::next() {
  Chunk* chunk = nullptr;
  if (!parsed_.empty()) {
    std::optional<Chunk*> parsed = parsed_[taken_++ % parsed_.size()]->pop();
    if (!parsed) return nullptr;
    chunk = *parsed;
  } else {
    if (source_done_) return nullptr;
    chunk = *free_->pop();  // never empty: the calling thread holds at most two
    place_chunk(source_, *chunk, next_offset_);
    next_offset_ += chunk->capacity;
  }
  chunk->holds.store(1, std::memory_order_relaxed);
  // A chunk that no worker read is read here.
  if (chunk->state == Chunk::State::UNREAD) read_chunk(source_, *chunk);
  if (parsed_.empty()) {
    source_done_ = chunk->last || (chunk->state == Chunk::State::READ_FAILED && !source_.size());
  }
  return chunk;
}

bool ChunkReading::read_again(Chunk& chunk) {
  if (!source_.size()) return false;
  read_chunk(source_, chunk);
  return chunk.state != Chunk::State::READ_FAILED;
}
