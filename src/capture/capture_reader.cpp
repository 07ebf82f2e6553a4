#include "capture/capture_reader.h"

#include <optional>

#include "parallel/parallel_reader.h"
#include "plain_reader.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {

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
