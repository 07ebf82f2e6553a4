#include "capture/capture_reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "parallel/parallel_reader.h"
#include "plain_reader.h"
#include "platform/messages.h"
#include "platform/platform.h"

namespace {

// A capture of a known size below this is read plainly: starting threads
// would cost it more than they save (doc/performance.md).
constexpr std::uint64_t SMALL_CAPTURE = std::uint64_t{256} << 10;

// True when `source` is read in parallel.
bool pays_in_parallel(const ByteSource& source) {
  // The parallel reading's room (its chunks, the threads' stacks) must never
  // take what the store needs: a run that completes under some limit of its
  // memory must complete under every larger one. So a process whose memory
  // is limited reads plainly, with a heap that behaves the same in every run
  // (which would cost the parallel reading a fifth of its speed).
  if (platform::memory_is_limited()) return false;
  std::optional<std::uint64_t> size = source.size();
  return size && *size >= SMALL_CAPTURE;
}

void read_as_it_pays(ByteSource& source, SectorStore& store) {
  if (pays_in_parallel(source)) {
    read_capture_in_parallel(source, store);
    return;
  }
  if (platform::memory_is_limited()) platform::settle_heap();
  read_capture(source, store);
}

// The capture named `path`, opened; "-" is the standard input when
// `dash_is_input`. Raises CaptureError when it cannot be opened.
FileSource open_capture(const std::string& path, bool dash_is_input) {
  std::optional<platform::InputFile> file = dash_is_input && path == "-"
                                                ? platform::InputFile::standard_input()
                                                : platform::InputFile::open(path);
  if (!file) throw CaptureError(capture_error_message("open", path));
  return FileSource(std::move(*file), path);
}

}  // namespace

void scan_capture(SectorStore& store, const std::string& path) {
  FileSource source = open_capture(path, false);
  read_as_it_pays(source, store);
}

void scan_captures(SectorStore& store, std::span<const std::string> paths) {
  // Whether each capture read so far can be read again: only one of a known
  // size can.
  std::vector<bool> again;
  bool plainly = false;
  // Captures read in parallel one after the other share one reading: its
  // threads, its chunks and its loader.
  std::optional<ParallelReading> reading;
  // Ends the parallel reading, if any; false when storage ran out in it.
  auto end_reading = [&] {
    bool whole = true;
    if (reading) {
      try {
        reading->finish();
      } catch (const std::bad_alloc&) {
        whole = false;
      }
      reading.reset();
    }
    return whole;
  };
  // After a parallel reading ran out of storage: every capture up to `last`
  // read again plainly into the emptied store, since what it left cannot be
  // told apart from what the captures before gave; the rest plainly too.
  auto read_again = [&](std::size_t last) {
    if (std::find(again.begin(), again.end(), false) != again.end()) throw std::bad_alloc();
    store.free_all_sectors();
    platform::release_free_memory();
    for (std::size_t i = 0; i <= last; ++i) {
      FileSource source = open_capture(paths[i], true);
      read_capture(source, store);
    }
    plainly = true;
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    FileSource source = open_capture(paths[i], true);
    again.push_back(source.size().has_value());
    if (!plainly && pays_in_parallel(source)) {
      bool whole = true;
      try {
        if (!reading) reading.emplace(store, *source.size());
        reading->read(source);
      } catch (const std::bad_alloc&) {
        whole = false;
      }
      // Out of the handler, so that the exception's own storage is gone too.
      if (!whole) {
        end_reading();
        read_again(i);
      }
      continue;
    }
    // A parallel reading stands only after a capture read in parallel.
    if (!end_reading()) read_again(i - 1);
    if (plainly) {
      read_capture(source, store);
    } else {
      read_as_it_pays(source, store);
    }
  }
  if (!end_reading()) read_again(paths.size() - 1);
}

void scan_capture_bytes(SectorStore& store, std::string_view bytes) {
  MemorySource source(bytes);
  read_as_it_pays(source, store);
}
