/*
 * Turns capture bytes held in memory into a store, by plain or parallel reading, or into the text
 * form of a store or batch for comparison.
 */
#include "support/capture_helpers.h"

#include "block_scan.h"
#include "capture/byte_source.h"
#include "line_reader.h"
#include "plain_reader.h"
#include "store/sector_batch.h"
#include "support/store_helpers.h"

SectorStore store_from(std::string_view capture) {
  SectorStore store;
  MemorySource source(capture, "memory");
  read_capture(source, store);
  return store;
}

SectorStore store_read_in_parallel(std::string_view capture, const ParallelSettings& settings) {
  SectorStore store;
  MemorySource source(capture, "memory");
  read_capture_in_parallel(source, store, settings);
  return store;
}

std::string store_of(std::string_view capture) {
  // A broken store fails the test here without stopping it, so the description is still returned
  // and can show what went wrong.
  SectorStore store = store_from(capture);
  EXPECT_TRUE(verify_store(store));
  return describe_store(store);
}

std::string batch_of(std::string_view capture) {
  LineReader in(capture, 0, false);
  SectorBatch batch;
  scan_lines(in, batch);
  return describe_batch(batch.bytes());
}
