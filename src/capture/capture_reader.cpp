#include "capture/capture_reader.h"

#include <optional>

#include "block_scan.h"
#include "line_reader.h"
#include "parallel/parallel_reader.h"
#include "platform/platform.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"

namespace {

// The plain reader applies what it read in batches of about this size: small
// enough to stay in the cache, large enough for the loader to look ahead in.
constexpr std::size_t APPLY_BATCH = std::size_t{64} << 10;

// A capture of a known size below this is read plainly: starting threads
// would cost it more than they save (doc/performance.md).
constexpr std::uint64_t SMALL_CAPTURE = std::uint64_t{256} << 10;

void read_as_it_pays(ByteSource& source, SectorStore& store) {
  // The parallel reading's room (its chunks, the threads' stacks) must never
  // take what the store needs: a run that completes under some limit of its
  // memory must complete under every larger one. So a process whose memory
  // is limited reads plainly, with a heap that behaves the same in every run
  // (which would cost the parallel reading a fifth of its speed).
  if (platform::memory_is_limited()) {
    platform::settle_heap();
    read_capture(source, store);
    return;
  }
  std::optional<std::uint64_t> size = source.size();
  if (!size || *size < SMALL_CAPTURE) {
    read_capture(source, store);
    return;
  }
  read_capture_in_parallel(source, store);
}

}  // namespace

std::string capture_error_message(std::string_view action, std::string_view path) {
  std::string message = "\n\nError - Cannot ";
  message += action;
  message += " file \"";
  message += path;
  message += "\"!\n\n";
  return message;
}

void read_capture(ByteSource& source, SectorStore& store) {
  // Declared first, it finishes the store last, also when an exception
  // leaves here.
  SectorLoader loader(store);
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

void scan_capture(SectorStore& store, const std::string& path) {
  std::optional<platform::InputFile> file = platform::InputFile::open(path);
  if (!file) throw CaptureError(capture_error_message("open", path));
  FileSource source(std::move(*file), path);
  read_as_it_pays(source, store);
}

void scan_capture_bytes(SectorStore& store, std::string_view bytes) {
  MemorySource source(bytes);
  read_as_it_pays(source, store);
}
