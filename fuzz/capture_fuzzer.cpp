// libFuzzer harness: the fuzzer's bytes are a capture, run through what the
// program runs (read, sort, the report into memory).
//
// Besides the sanitizers' own checks, the harness traps when a report breaks
// a rule that holds for every capture: no text keeps a form feed (the reader
// strips them), so a report holds exactly the four page breaks between its
// five sections; the sorted list is strictly ascending; and writing the same
// store twice gives the same bytes. It also reads the capture in small
// chunks on several threads, and on the calling thread alone, each of which
// must give the store that reading every line in order on one thread gives;
// and complete escape sequences put into a capture that has none change
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/capture_reader.h"
#include "capture_scan.h"
#include "chunk_source.h"
#include "line_reader.h"
#include "pipeline.h"
#include "report/report_writer.h"
#include "report_format.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"
#include "store/sector_store.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool list_is_ascending(const SectorStore& store) {
  for (const SectorNode* node = store.sector_head(); node != nullptr; node = node->next) {
    if (node->next != nullptr && node->next->number <= node->number) return false;
    if (node->next != nullptr && node->next->prev != node) return false;
  }
  return true;
}

// The report of the store, sorted.
std::string sorted_report(SectorStore& store) {
  store.sort_sectors();
  require(list_is_ascending(store));
  return render_report(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view capture(reinterpret_cast<const char*>(data), size);
  SectorStore store;
  scan_capture_bytes(store, capture);
  std::string report = sorted_report(store);
  require(std::string_view(report).starts_with(PLANET_LIST_HEADING));
  std::size_t page_breaks = 0;
  for (char c : report) page_breaks += c == '\f';
  require(page_breaks == 4);
  require(render_report(store) == report);

  // Every line in order on this thread, into one batch.
  {
    MemoryFeed feed(capture);
    LineReader in(feed);
    SectorBatch batch;
    scan_lines(in, batch);
    SectorStore alone;
    SectorLoader(alone).apply(batch.bytes());
    require(sorted_report(alone) == report);
  }
  // A colour terminal's log of the same capture: complete escape sequences
  // put in at places drawn from the input change nothing (in a capture
  // without an ESC of its own, where they cannot join one of its sequences).
  if (capture.find('\x1B') == std::string_view::npos && size > 0) {
    const std::string_view sequences[] = {"\x1B[1;36m", "\x1B]0;VOXTAN\x07", "\x1B(B",
                                          "\x1B"
                                          "7"};
    std::string coloured;
    std::size_t from = 0;
    // Places in the capture itself, in order, so that no sequence lands in
    // another.
    for (std::size_t i = 0; i < 4; ++i) {
      std::size_t at = from + (size * 7919 + i * 104729) % (size - from + 1);
      coloured.append(capture.substr(from, at - from));
      coloured.append(sequences[(size + i) % 4]);
      from = at;
    }
    coloured.append(capture.substr(from));
    SectorStore store_of_coloured;
    scan_capture_bytes(store_of_coloured, coloured);
    require(sorted_report(store_of_coloured) == report);
  }

  // Chunks of 1 to 97 bytes, so that their boundaries fall everywhere, on
  // two workers and two appliers, and on the calling thread alone.
  for (bool threads : {true, false}) {
    MemoryChunkSource source(capture);
    SectorStore chunked;
    read_in_chunks(
        source, "fuzz", chunked,
        {.chunk_size = 1 + size * 7919 % 97, .workers = 2, .appliers = 2, .threads = threads});
    require(sorted_report(chunked) == report);
  }
  return 0;
}
