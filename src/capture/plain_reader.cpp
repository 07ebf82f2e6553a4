#include "plain_reader.h"

#include "block_scan.h"
#include "line_reader.h"
#include "platform/messages.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"

namespace {

// The plain reader applies what it read in batches of about this size: small
// enough to stay in the cache, large enough for the loader to look ahead in.
constexpr std::size_t APPLY_BATCH = std::size_t{64} << 10;

}  // namespace

void read_capture(ByteSource& source, SectorStore& store) {
  // It finishes the store last, also when an exception leaves the reading.
  SectorLoader loader(store);
  read_capture(source, loader);
}

void read_capture(ByteSource& source, SectorLoader& loader) {
  LineReader in(source);
  SectorBatch batch;
  while (!in.eof()) {
    std::size_t step_start = batch.size();
    Step step = scan_step(in, batch);
    if (in.cut()) {
      if (step == Step::DISPLAY) batch.truncate(step_start);
      loader.apply(batch.bytes());
      throw CaptureError(capture_error_message("read", source.name()));
    }
    if (batch.size() >= APPLY_BATCH) {
      loader.apply(batch.bytes());
      batch.clear();
    }
  }
  loader.apply(batch.bytes());
}
