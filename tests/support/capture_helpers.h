// Helpers that build stores and batches from capture bytes, for the tests of
// the reader and of what comes after it.
#pragma once

#include <string>
#include <string_view>

#include "parallel/parallel_reader.h"
#include "store/sector_store.h"

// The store that the plain reader gives for `capture`, read from memory.
SectorStore store_from(std::string_view capture);

// The store that the parallel reading gives for `capture`, with `settings`.
// The parallel tests compare it with store_from(capture).
SectorStore store_read_in_parallel(std::string_view capture, const ParallelSettings& settings = {});

// describe_store(store_from(capture)), after checking the store.
std::string store_of(std::string_view capture);

// describe_batch() of the operations that scanning `capture` from its first
// line to its end writes: the parsers' own output, before any store.
std::string batch_of(std::string_view capture);
