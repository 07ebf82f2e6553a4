// libFuzzer harness: the fuzzer's bytes are a capture, run through the whole
// pipeline the program runs (scan, sort, report into memory, free).
//
// Besides the sanitizers' own checks, the harness traps when a report breaks
// a rule that holds for every capture: no text keeps a form feed (the reader
// strips them), so a report holds exactly the four page breaks between its
// five sections; the sorted list is strictly ascending; and writing the same
// store twice gives the same bytes, since the warp tree clears its own marks.
// It also reads the capture again in small segments on worker threads,
// which must give the same report as the reading from start to end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "capture/segment_scan.h"
#include "report/report_format.h"
#include "report/report_writer.h"
#include "store/sector_store.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool list_is_ascending() {
  for (const SectorNode* node = sector_head; node != nullptr; node = node->next) {
    if (node->next != nullptr && node->next->number <= node->number) return false;
    if (node->next != nullptr && node->next->prev != node) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view capture(reinterpret_cast<const char*>(data), size);
  free_all_sectors();
  scan_capture_bytes(capture);
  sort_sectors();
  require(list_is_ascending());
  std::string report = render_report();
  require(std::string_view(report).starts_with(PLANET_LIST_HEADING));
  std::size_t page_breaks = 0;
  for (char c : report) page_breaks += c == '\f';
  require(page_breaks == 4);
  require(render_report() == report);
  free_all_sectors();

  // Segments of 1 to 97 bytes, so that their boundaries fall everywhere.
  MemorySource source(capture);
  scan_capture_segments(source, 1 + size * 7919 % 97, 2);
  sort_sectors();
  require(render_report() == report);
  free_all_sectors();
  return 0;
}
