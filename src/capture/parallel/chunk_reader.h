// ChunkReader: the chunks of a capture of a known size, read and parsed by
// worker threads ahead of the calling thread, and handed to it in capture
// order.
//
// Chunk k is the capture's bytes from k × the chunk size on. Worker w reads
// and parses chunks w, w + W, w + 2W, ... (W workers) by positioned reads,
// each into a chunk of its own set, and hands them on in that order; so the
// calling thread, taking chunk k from worker k % W, meets them in capture
// order. A chunk goes back to its worker's set once everyone who holds it
// has let go, so a worker runs at most its set ahead. All hand-offs are
// BoundedQueues; the chunks and the queues are made before any thread
// starts, and the threads never allocate.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/byte_source.h"
#include "parallel/chunk.h"
#include "parallel/chunk_parse.h"
#include "platform/bounded_queue.h"
#include "platform/platform.h"

// The chunks of a reading and its workers' rooms to parse in, kept from one
// capture to the next of a game: each is made, and its memory touched, once.
// A ChunkReader takes what it needs while it reads, and gives it back when it
// ends. For one thread at a time.
class ChunkRoom {
 public:
  ChunkRoom() = default;
  ChunkRoom(const ChunkRoom&) = delete;
  ChunkRoom& operator=(const ChunkRoom&) = delete;

 private:
  friend class ChunkReader;
  std::size_t chunk_size_ = 0;  // of every chunk and parse here
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<std::unique_ptr<ChunkParse>> parses_;
};

class ChunkReader {
 public:
  // Reads `source`, which must outlive this and have a size, in chunks of
  // `chunk_size` bytes with up to `workers` workers (1 or more), taking the
  // chunks from `room` where it has them (of another size, they are let go)
  // and making the rest. Raises std::bad_alloc when the chunks or the queues
  // cannot be had. Fewer workers when fewer threads can be started, perhaps
  // none (workers()). REQUIRES: `room` outlives this.
  ChunkReader(ByteSource& source, std::size_t chunk_size, std::size_t workers, ChunkRoom& room);
  // Stops the workers, waits for them, and gives the chunks back to the
  // room. REQUIRES: no chunk is held (release() was called for each).
  ~ChunkReader();
  ChunkReader(const ChunkReader&) = delete;
  ChunkReader& operator=(const ChunkReader&) = delete;

  // The workers that started.
  std::size_t workers() const { return lanes_.size(); }

  // The next chunk in capture order, PARSED or READ_FAILED, with one hold
  // for the caller; null after the last. For the calling thread.
  // REQUIRES: workers() > 0.
  Chunk* next();

  // Lets go of a hold on a chunk that next() returned; the last one gives it
  // back to its worker. From any thread.
  void release(Chunk* chunk);

 private:
  using ChunkQueue = BoundedQueue<Chunk*>;
  // A worker's chunks, its two queues and its own room to parse in.
  struct Lane {
    std::vector<std::unique_ptr<Chunk>> chunks;
    std::unique_ptr<ChunkParse> parse;
    std::unique_ptr<ChunkQueue> free;
    std::unique_ptr<ChunkQueue> parsed;
    std::size_t number = 0;  // its place among the lanes
  };

  void read_chunks(Lane& lane);  // a worker
  void read_chunk(Chunk& chunk, std::uint64_t index, ChunkParse& parse);

  // The room's chunks and parses, or new ones.
  std::unique_ptr<Chunk> take_chunk();
  std::unique_ptr<ChunkParse> take_parse();

  ByteSource& source_;
  ChunkRoom& room_;
  std::uint64_t size_;
  std::size_t chunk_size_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  // The index of the first chunk in which the data ends, once a worker met
  // it: no worker reads beyond.
  std::atomic<std::uint64_t> last_index_;
  std::uint64_t taken_ = 0;  // chunks next() returned
  // Last, so that they are stopped and joined before the rest goes.
  std::vector<platform::Thread> workers_;
};
