#include "support/capture_helpers.h"

#include "capture_scan.h"
#include "chunk_source.h"
#include "line_reader.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"
#include "support/store_helpers.h"

SectorStore store_from(std::string_view capture, const ReadingSettings& settings) {
  SectorStore store;
  MemoryChunkSource source(capture);
  read_in_chunks(source, "memory", store, settings);
  return store;
}

SectorStore store_read_alone(std::string_view capture) {
  MemoryFeed feed(capture);
  LineReader in(feed);
  SectorBatch batch;
  scan_lines(in, batch);
  SectorStore store;
  SectorLoader(store).apply(batch.bytes());
  return store;
}

std::string store_of(std::string_view capture) {
  SectorStore store = store_from(capture);
  EXPECT_TRUE(verify_store(store));
  return describe_store(store);
}
