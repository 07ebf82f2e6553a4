// The pipeline: the one way every capture is read into a store.
//
//   source thread       workers              calling thread         appliers
//   chunk 0, 1, 2 ... -> parse chunk k  ----> the true scan, in  --> apply part p of
//   in capture order    (k % workers)        capture order          every batch
//        ^                                                               |
//        +---------------------- chunks given back ----------------------+
//
// A chunk is a piece of the capture of a fixed size with room for its parse
// (chunk.h). ChunkReading reads the chunks and parses them on the workers,
// each as if the scan stood between blocks at its first line start
// (chunk_parse.h), and hands them to the calling thread in capture order.
// The calling thread is the true scan: where it stands between blocks at a
// place where a chunk's parse did too, it hands the rest of that parse over
// to be applied; where it does not, it reads on by itself, one step at a
// time, and hands over what it read. The appliers apply every batch in the
// order it was handed over, each thread the parts of the sector numbers that
// are its own (sector_loader.h). All hand-offs are BoundedQueues; the
// chunks and every other room of the hand-offs are made before the threads
// start, and the threads allocate nothing but the store's own storage.
//
// The same code runs whatever the source and the number of cores, and the
// store ends the same every way: the threads that cannot be started are
// done without, down to the calling thread reading and applying alone.
#pragma once

#include <cstddef>
#include <string>

#include "chunk_source.h"
#include "store/sector_store.h"

// How the pipeline reads. The defaults are what the program uses.
struct ReadingSettings {
  // The size of a chunk: larger chunks cost memory, smaller ones more
  // hand-offs (each one's first and last lines are read twice). 0 means
  // LARGEST_CHUNK for a capture of a large or unknown size, and smaller
  // chunks, down to SMALLEST_CHUNK, for a small one, whose run would
  // otherwise pay more for the chunks' fresh memory than for its reading.
  std::size_t chunk_size = 0;
  // Parse workers; 0 means one per usable core, up to MAX_WORKERS.
  std::size_t workers = 0;
  // Threads that apply the batches, each to its own part of the sector
  // numbers; 0 means one per usable core, up to MAX_APPLIERS.
  std::size_t appliers = 0;
  // Whether the pipeline may start threads at all; false reads on the
  // calling thread alone (a test of that way). A capture of a known size
  // under 256 KiB is read alone too, unless `workers` or `appliers` is set.
  bool threads = true;

  static constexpr std::size_t LARGEST_CHUNK = std::size_t{256} << 10;
  static constexpr std::size_t SMALLEST_CHUNK = std::size_t{32} << 10;
  static constexpr std::size_t MAX_WORKERS = 4;
  static constexpr std::size_t MAX_APPLIERS = 4;
};

// Reads the capture that `source` gives into `store`, adding to what the
// store holds. `name` is the capture's name for the "Cannot read file"
// message. The store ends exactly as a scan of the whole capture on one
// thread leaves it.
//
// The parallel reading never causes a shortage of storage by itself: a
// thread, a stack or a chunk that cannot be had means fewer of them, down to
// the calling thread alone; a process whose memory is limited reads alone
// from the start, in the least room; and when storage runs out while the
// store is filled in parallel all the same, a capture that can be read
// again into an empty store is read again alone.
//
// Raises CaptureError (capture_reader.h) when a part of the capture cannot
// be read, after applying every block read before it (a display being read
// is left out, the report lines read are kept); std::bad_alloc when storage
// runs out for the store itself (or a reading alone), the store then
// consistent.
void read_in_chunks(ChunkSource& source, const std::string& name, SectorStore& store,
                    const ReadingSettings& settings = {});
