// libFuzzer harness: the fuzzer's bytes are a capture, run through what the
// program runs (read, sort, the report into memory).
//
// Besides the sanitizers' own checks, the harness traps when a report breaks
// a rule that holds for every capture: no text keeps a form feed (the reader
// strips them), so a report holds exactly the four page breaks between its
// five sections; the sorted list is strictly ascending; and writing the same
// store twice gives the same bytes. It also reads the capture in parallel,
// in small chunks on several threads, which must give the plain reader's
// store; and complete escape sequences and character set shifts put into a
// capture that has none change nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "parallel/parallel_reader.h"
#include "plain_reader.h"
#include "report/report_writer.h"
#include "report_format.h"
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

// The report of the store, whose list must be in ascending order.
std::string checked_report(const SectorStore& store) {
  require(list_is_ascending(store));
  return render_report(store);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view capture(reinterpret_cast<const char*>(data), size);
  SectorStore store;
  MemorySource source(capture, "fuzz");
  read_capture(source, store);
  std::string report = checked_report(store);
  require(std::string_view(report).starts_with(PLANET_LIST_HEADING));
  std::size_t page_breaks = 0;
  for (char c : report) page_breaks += c == '\f';
  require(page_breaks == 4);
  require(render_report(store) == report);

  // A terminal's log of the same capture: complete escape sequences and
  // character set shifts put in at places drawn from the input change
  // nothing (in a capture without an ESC of its own, where they cannot join
  // one of its sequences).
  if (capture.find('\x1B') == std::string_view::npos && size > 0) {
    const std::string_view sequences[] = {"\x1B[1;36m", "\x1B]0;VOXTAN\x07", "\x1B[m\x0F", "\x0E"};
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
    require(checked_report(store_of_coloured) == report);
  }

  // Chunks of 1 to 97 bytes, so that their boundaries fall everywhere, on
  // two workers and two appliers.
  SectorStore chunked;
  read_capture_in_parallel(source, chunked,
                           {.chunk_size = 1 + size * 7919 % 97, .workers = 2, .appliers = 2});
  require(checked_report(chunked) == report);
  return 0;
}
