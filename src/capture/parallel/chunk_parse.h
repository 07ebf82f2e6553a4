// Parsing a capture in chunks, so that several threads can parse it at once.
//
// The rule this relies on: the scan keeps no state between blocks. Where it
// stands at the top level of the capture, between two blocks, what it does
// from there on depends only on the bytes from there on (block_scan.h).
// The line reader does not either: where a read begins, it takes the same
// lines whatever came before, since a line start (behind a line feed) and
// the places between the 511-byte pieces of a long line are the same for
// every reader that passed the line's start.
//
// A chunk's parse cannot know where the true scan stands between blocks, so
// it begins at the chunk's first line start as if the scan stood between
// blocks there, and notes where each block it read opened and closed. Then:
//   - wherever the true scan arrives between blocks at a place where the
//     chunk's parse stood between blocks too, the two go on alike: the rest
//     of the chunk's batch, from that place, is the true scan's;
//   - where the true scan arrives inside one of the parse's blocks (the parse
//     began inside a block of the true scan and took one of its lines for the
//     start of another), the true scan reads on by itself, one step at a time,
//     until it stands between blocks where the parse did too, or passes the
//     parse's end.
// between_blocks_at() is that check. A parse stops at the first step that
// needs a byte beyond its chunk, so everything it kept was read from the
// chunk's own bytes.
//
// Tested by tests/capture/parallel/chunk_parse_test.cpp: captures cut into
// chunks at every offset near their blocks, and random captures in chunks of
// every size, against the plain scan of the whole capture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "store/sector_batch.h"

// A block that a chunk's parse read: its opening line began at `open`, the
// line that ended it at `close`, and its operations at `batch_offset`.
struct BlockSpan {
  std::uint64_t open = 0;
  std::uint64_t close = 0;
  std::size_t batch_offset = 0;
};

// Where a chunk's parse began and stopped and the blocks it read: all of it
// but its operations' bytes.
struct ParseSpans {
  // Whether the chunk held a line start to begin at.
  bool has_start = false;
  // The parse began between blocks (as it took it) at `start` and stopped
  // between blocks at `end`, both capture offsets.
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  // True when the data ends at `end`: the parse met the end of the capture
  // or its first 0x1A.
  bool ended = false;
  // The blocks the parse read from `start` to `end`, in capture order.
  std::vector<BlockSpan> blocks;
  // The size of the parse's operations, in bytes.
  std::size_t size = 0;

  // The place in the parse's operations where it stood between blocks at
  // capture offset `at`; nothing when it did not stand there between blocks
  // (`at` is inside one of its blocks, or outside start..end).
  std::optional<std::size_t> between_blocks_at(std::uint64_t at) const;
};

// A worker's parse of a chunk: the spans and the operations in its own room,
// which stays in its cache from one chunk to the next.
struct ChunkParse : ParseSpans {
  // The room the operations of a chunk of `chunk_size` bytes may take: a
  // display's operations take less room than its lines, and a block a few
  // hundred bytes, in a real capture; a capture made to need more makes the
  // parse stop early. And the blocks it may hold.
  static std::size_t room_for(std::size_t chunk_size) { return chunk_size + chunk_size / 4 + 4096; }
  static std::size_t blocks_for(std::size_t chunk_size) { return chunk_size / 64 + 16; }

  // Room for the parse of a chunk of `chunk_size` bytes. Raises
  // std::bad_alloc when the room cannot be had.
  explicit ChunkParse(std::size_t chunk_size)
      : batch(SectorBatch::with_fixed_capacity(room_for(chunk_size))) {
    blocks.reserve(blocks_for(chunk_size));
  }

  // The operations, from `start` to `end`. The batch and the blocks keep
  // their room from one parse to the next; a parse that would need more
  // room than they have stops before the step that needs it, so that a
  // parse never allocates.
  SectorBatch batch;
};

// Parses the chunk `bytes`, which stands at `offset` in the capture (the data
// ends with it when `last`), from its first line start on: the offset 0, or
// the place behind its first line feed. Fills `parse`, keeping the room of
// its batch and blocks.
void parse_chunk(std::string_view bytes, std::uint64_t offset, bool last, ChunkParse& parse);
