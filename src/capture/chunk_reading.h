// ChunkReading: the chunks of a capture, read and parsed ahead of the calling
// thread and handed to it in capture order.
//
// The source thread hands chunk k to worker k % workers: a chunk of a source
// with a size (a regular file, bytes in memory) by its place only, so that
// the workers read their chunks at once; a chunk of a pipe read, since a pipe
// gives its bytes once and in order. Each worker reads (when the chunk is not
// read yet) and parses its chunks and hands them on in the order it got
// them, so the calling thread, taking chunk k from worker k % workers, meets
// them in capture order. All hand-offs are BoundedQueues; the chunks and the
// queues are made before any thread starts, and the threads never allocate.
//
// With fewer threads it does the same more slowly: when no worker starts,
// the source thread hands its chunks straight to the calling thread, which
// reads the capture by itself; when the source thread cannot start either,
// the calling thread reads the chunks too.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "chunk.h"
#include "chunk_parse.h"
#include "chunk_source.h"
#include "platform/bounded_queue.h"
#include "platform/platform.h"

class ChunkReading {
 public:
  // Reads `source`, which must outlive this, in chunks of `chunk_size`
  // bytes with `workers` parse workers (none: no thread at all when
  // `threads` is false). Raises std::bad_alloc when not even three small
  // chunks can be had; fewer workers or smaller chunks otherwise.
  ChunkReading(ChunkSource& source, std::size_t chunk_size, std::size_t workers, bool threads);
  // Stops the threads and waits for them.
  ~ChunkReading();
  ChunkReading(const ChunkReading&) = delete;
  ChunkReading& operator=(const ChunkReading&) = delete;

  // The next chunk in capture order, read (or READ_FAILED), and parsed when
  // a worker had it, with one hold for the caller; null after the last. For
  // the calling thread.
  Chunk* next();

  // Lets go of a hold on a chunk that next() returned; the last one gives it
  // back for reuse. From any thread.
  void release(Chunk* chunk) {
    if (chunk->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) free_->push(chunk);
  }

  // Reads a chunk whose reading failed again, on the calling thread; false
  // when that fails too, or when the source cannot be read again (a pipe).
  bool read_again(Chunk& chunk);

 private:
  using ChunkQueue = BoundedQueue<Chunk*>;

  void make_chunks(std::size_t wanted, std::size_t size);
  void start_threads(std::size_t workers);
  void read_chunks();                   // the source thread
  void parse_chunks(std::size_t lane);  // a worker

  ChunkSource& source_;
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::unique_ptr<ChunkQueue> free_;
  std::vector<std::unique_ptr<ChunkQueue>> to_parse_;  // one per worker
  std::vector<std::unique_ptr<ChunkQueue>> parsed_;    // one per worker, or one
  std::vector<std::unique_ptr<ChunkParse>> scratch_;   // each worker's own
  std::size_t taken_ = 0;                              // chunks next() returned
  // While the calling thread reads the chunks itself.
  std::uint64_t next_offset_ = 0;
  bool source_done_ = false;
  // Last, so that they are stopped and joined before the rest goes.
  std::optional<platform::Thread> source_thread_;
  std::vector<platform::Thread> workers_;
};
