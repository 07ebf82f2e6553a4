// Chunk: a piece of the capture's bytes of a fixed size, with room for its
// parse, as the parallel reading hands it from thread to thread
// (parallel_reader.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "parallel/chunk_parse.h"

// The stack of each of the parallel reading's threads: the parsers keep one
// line buffer per block on it, and the sanitizers' builds need several times
// what a plain build does.
inline constexpr std::size_t THREAD_STACK = std::size_t{256} << 10;

struct Chunk {
  enum class State {
    PARSED,       // its bytes are read, and `parse` holds their parse
    READ_FAILED,  // reading its bytes failed: `size` is what it should hold
  };

  // Room for `capacity` bytes and their parse. Raises std::bad_alloc.
  explicit Chunk(std::size_t capacity)
      : bytes(std::make_unique_for_overwrite<char[]>(capacity)),
        capacity(capacity),
        operations(std::make_unique_for_overwrite<char[]>(ChunkParse::room_for(capacity))) {
    parse.blocks.reserve(ChunkParse::blocks_for(capacity));
  }

  std::string_view view() const { return {bytes.get(), size}; }
  // The operations of its parse, as the batch bytes of sector_batch.h.
  std::string_view parsed_operations() const { return {operations.get(), parse.size}; }
  std::uint64_t end() const { return offset + size; }

  std::unique_ptr<char[]> bytes;
  std::size_t capacity;
  // Who still needs the chunk: the calling thread while it holds it, and the
  // appliers while they apply its parse. The last to let go gives it back.
  std::atomic<std::size_t> holds = 0;
  std::uint64_t offset = 0;  // of bytes[0] in the capture
  std::size_t size = 0;
  // The data ends within the chunk: at its end, or at a 0x1A in it.
  bool last = false;
  State state = State::PARSED;
  // Its parse as its worker handed it over: the spans, and a copy of the
  // operations (copy_past_cache.h).
  ParseSpans parse;
  std::unique_ptr<char[]> operations;
};
