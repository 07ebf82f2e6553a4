// The parallel reading: a large capture of a known size read by several
// threads into a store, which ends exactly as the plain reader leaves it
// (plain_reader.h).
//
//   workers              calling thread           appliers
//   read and parse  ---> the true scan, in   ---> apply part p of
//   chunk k by place     capture order            every batch
//   (k % workers)
//        ^                                             |
//        +------------- chunks given back -------------+
//
// A chunk is a piece of the capture of a fixed size with room for its parse
// (chunk.h). The workers read the chunks and parse them, each as if the scan
// stood between blocks at its first line start (chunk_parse.h), and hand
// them to the calling thread in capture order (chunk_reader.h). The calling
// thread is the true scan: where it stands between blocks at a place where
// a chunk's parse did too, it hands the rest of that parse over to be
// applied; where it does not, it reads the capture on by itself, with the
// plain reader's own steps, until it does, and hands over what it read. The
// appliers apply every batch in the order it was handed over, each thread
// the parts of the sector numbers that are its own (appliers.h). All
// hand-offs are BoundedQueues; the chunks and every other room of the
// hand-offs are made before the threads start, and the threads allocate
// nothing but the store's own storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "capture/byte_source.h"
#include "store/sector_store.h"

// How the parallel reading reads. The defaults are what the program uses.
struct ParallelSettings {
  // The size of a chunk: larger chunks cost memory, smaller ones more
  // hand-offs (each one's first and last lines are read twice). 0 means
  // LARGEST_CHUNK for a large capture, and smaller chunks, down to
  // SMALLEST_CHUNK, for a smaller one, so that it is still cut into enough
  // chunks for every worker.
  std::size_t chunk_size = 0;
  // Parse workers; 0 means one per usable core, up to MAX_WORKERS.
  std::size_t workers = 0;
  // Threads that apply the batches, each to its own part of the sector
  // numbers; 0 means one per usable core, up to MAX_APPLIERS, and one for
  // each APPLIER_BYTES of capture.
  std::size_t appliers = 0;

  static constexpr std::size_t LARGEST_CHUNK = std::size_t{256} << 10;
  static constexpr std::size_t SMALLEST_CHUNK = std::size_t{32} << 10;
  static constexpr std::size_t MAX_WORKERS = 4;
  static constexpr std::size_t MAX_APPLIERS = 4;
};

// Reads the capture that `source` gives into `store`, adding to what the
// store holds, as read_capture() does: the same store, the same failures.
// The parallel reading never makes storage run short by itself: threads
// that cannot be started are done without, down to the plain reading on the
// calling thread, and when storage runs out all the same, a capture read
// into an empty store is read again plainly, in far less room. Only then,
// or when the store was not empty, does it raise std::bad_alloc (the store
// consistent).
// REQUIRES: source.size() is known.
void read_capture_in_parallel(ByteSource& source, SectorStore& store,
                              const ParallelSettings& settings = {});

// A parallel reading of captures one after the other, into one store: the
// loader, the appliers and the chunks' room stay from one capture to the
// next, so that a game's captures read together cost what one capture of
// their size does. Each capture is read from its first line to its end, as
// read_capture_in_parallel() reads one, on top of what the captures before
// it gave. For the calling thread.
class ParallelReading {
 public:
  // Starts reading into `store`, adding to what it holds, with the appliers
  // that captures of about `bytes` bytes call for, or `settings`' (whose
  // chunk size and workers count for every capture). Raises std::bad_alloc
  // when the room of its hand-offs cannot be had. REQUIRES: nothing else
  // loads `store` until this ends.
  explicit ParallelReading(SectorStore& store, std::uint64_t bytes,
                           const ParallelSettings& settings = {});
  // finish(), when it has not been called; the store is consistent, whatever
  // ran out.
  ~ParallelReading();
  ParallelReading(const ParallelReading&) = delete;
  ParallelReading& operator=(const ParallelReading&) = delete;

  // Reads the capture that `source` gives. Raises CaptureError as
  // read_capture() does, and std::bad_alloc when storage runs out, without
  // reading anything again: the store then holds part of this capture, and
  // this reading takes no more.
  // REQUIRES: source.size() is known; finish() was not called.
  void read(ByteSource& source);

  // Waits until everything read has been applied and gives the store back
  // whole. Raises std::bad_alloc when storage ran out in any part (the store
  // is consistent). Takes nothing more afterwards.
  void finish();

 private:
  struct Parts;  // the loader, the appliers, the chunks' room

  ParallelSettings settings_;
  std::unique_ptr<Parts> parts_;
};
