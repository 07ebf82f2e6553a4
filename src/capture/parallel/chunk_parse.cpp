#include "parallel/chunk_parse.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "block_scan.h"
#include "line_reader.h"

std::optional<std::size_t> ParseSpans::between_blocks_at(std::uint64_t at) const {
  if (!has_start || at < start || at > end) return std::nullopt;
  // The first block that opens at or behind `at`; the one before it must
  // have closed by `at`.
  auto after =
      std::lower_bound(blocks.begin(), blocks.end(), at,
                       [](const BlockSpan& block, std::uint64_t at) { return block.open < at; });
  if (after != blocks.begin() && std::prev(after)->close > at) return std::nullopt;
  return after != blocks.end() ? after->batch_offset : size;
}

void parse_chunk(std::string_view bytes, std::uint64_t offset, bool last, ChunkParse& parse) {
  parse.batch.clear();
  parse.blocks.clear();
  parse.ended = false;
  parse.size = 0;
  std::size_t first = 0;
  if (offset != 0) {
    const void* line_feed = std::memchr(bytes.data(), '\n', bytes.size());
    parse.has_start = line_feed != nullptr;
    if (!parse.has_start) return;
    first = static_cast<std::size_t>(static_cast<const char*>(line_feed) - bytes.data()) + 1;
  }
  parse.has_start = true;
  parse.start = parse.end = offset + first;
  LineReader in(bytes.substr(first), offset + first, !last);
  for (;;) {
    parse.size = parse.batch.size();
    if (in.eof()) {
      parse.ended = true;
      return;
    }
    if (parse.blocks.size() == parse.blocks.capacity()) return;
    std::uint64_t at = in.position();
    std::size_t batch_at = parse.batch.size();
    Step step = scan_step(in, parse.batch);
    if (in.cut() || parse.batch.overflowed()) {
      // The step needed bytes beyond the chunk, or room beyond the batch's:
      // the parse ends before it, between blocks.
      parse.batch.truncate(batch_at);
      parse.size = batch_at;
      return;
    }
    parse.end = in.position();
    if (step == Step::DISPLAY || step == Step::REPORT) {
      parse.blocks.push_back({at, parse.end, batch_at});
    }
  }
}
