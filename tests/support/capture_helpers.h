// Helpers that build stores from capture bytes, for the tests of the reader
// and of what comes after it.
#pragma once

#include <string>
#include <string_view>

#include "pipeline.h"
#include "store/sector_store.h"

// The store that reading `capture` from memory gives, the way the program
// reads every capture (with `settings`).
SectorStore store_from(std::string_view capture, const ReadingSettings& settings = {});

// The store that the plainest reading gives: every line of `capture` read in
// order on this thread into one batch, applied by one loader. The pipeline's
// tests compare their stores with this one.
SectorStore store_read_alone(std::string_view capture);

// describe_store(store_from(capture)), after checking the store.
std::string store_of(std::string_view capture);
