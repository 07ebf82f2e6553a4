// Appliers: the threads that apply the batches of a capture to its store.
//
// The loader splits the sector numbers into parts (sector_loader.h); each
// applier thread applies its own parts of every batch, every batch in the
// order it was handed over, so the parts are applied at once and each in
// capture order. A batch is the parse of a chunk (held until every applier
// has applied it) or one that the calling thread read by itself (a
// ScanBatch, given back once applied). Without applier threads the calling
// thread applies each batch as it hands it over. The appliers may outlive a
// ChunkReader, and apply the chunks of the next capture's.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "parallel/chunk.h"
#include "parallel/chunk_reader.h"
#include "platform/bounded_queue.h"
#include "platform/platform.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"

// A batch that the calling thread reads into by itself, and hands over.
struct ScanBatch {
  SectorBatch batch;
};

class Appliers {
 public:
  // Applies into `loader`, whose parts the `threads` applier threads share
  // out. Raises std::bad_alloc when the room for the hand-offs cannot be
  // had; fewer threads otherwise.
  Appliers(SectorLoader& loader, std::size_t threads);
  // Applies what was handed over, and stops the threads.
  ~Appliers();
  Appliers(const Appliers&) = delete;
  Appliers& operator=(const Appliers&) = delete;

  // A batch for the calling thread to read into, empty, once one is free.
  ScanBatch& scan_batch();

  // Applies `chunk`'s parse from byte `offset` of its batch on, holding the
  // chunk until it is applied; the hold then goes back to `chunks`, which
  // gave it. Raises std::bad_alloc once storage has run out in any part.
  void apply(Chunk& chunk, std::size_t offset, ChunkReader& chunks);

  // Applies `scan`'s batch, and frees `scan` once it is applied. Raises as
  // above.
  void apply(ScanBatch& scan);

  // Waits until every batch handed over has been applied, and every chunk's
  // hold given back. Never fails.
  void wait_until_applied();

  // Waits until every batch handed over has been applied and stops the
  // threads. Raises std::bad_alloc when storage ran out in any part (each
  // part then holds what it applied before).
  void finish();

 private:
  // A batch being applied, and what it came from.
  struct Job {
    std::string_view bytes;
    std::size_t offset = 0;
    Chunk* chunk = nullptr;                // the chunk whose parse it is, or null
    ChunkReader* chunks = nullptr;         // and where it goes back
    ScanBatch* scan = nullptr;             // or the calling thread's batch
    std::atomic<std::size_t> pending = 0;  // applier threads still to apply it
  };
  using JobQueue = BoundedQueue<Job*>;

  void hand_over(std::string_view bytes, std::size_t offset, Chunk* chunk, ChunkReader* chunks,
                 ScanBatch* scan);
  void run(std::size_t thread);
  void done(Job& job);
  void stop();

  SectorLoader& loader_;
  std::vector<std::unique_ptr<ScanBatch>> scans_;
  BoundedQueue<ScanBatch*> free_scans_;
  std::vector<std::unique_ptr<Job>> jobs_;
  BoundedQueue<Job*> free_jobs_;
  std::vector<std::unique_ptr<JobQueue>> queues_;  // one per thread
  std::atomic<bool> failed_ = false;
  std::vector<platform::Thread> threads_;  // last: joined first
};
