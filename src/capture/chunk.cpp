#include "chunk.h"

#include <cstring>
#include <optional>

void place_chunk(const ChunkSource& source, Chunk& chunk, std::uint64_t offset) {
  chunk.offset = offset;
  chunk.size = 0;
  chunk.state = Chunk::State::UNREAD;
  std::optional<std::uint64_t> size = source.size();
  chunk.last = size && offset + chunk.capacity >= *size;
}

void read_chunk(ChunkSource& source, Chunk& chunk) {
  std::optional<std::size_t> got = source.read(chunk.offset, {chunk.bytes.get(), chunk.capacity});
  if (!got) {
    chunk.size = 0;
    chunk.last = false;
    chunk.state = Chunk::State::READ_FAILED;
    return;
  }
  chunk.size = *got;
  chunk.state = Chunk::State::READ;
  // Nothing behind a 0x1A is ever read, so a source read in order stops
  // there: a pipe that goes on behind the mark is not waited for.
  chunk.last = chunk.last || chunk.size < chunk.capacity ||
               std::memchr(chunk.bytes.get(), '\x1A', chunk.size) != nullptr;
}
