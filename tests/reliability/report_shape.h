// A check of a report's shape against the store it was written from, for
// inputs whose exact report nobody wrote down (damaged and hostile captures).
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "store/sector_store.h"

// Success when `report` is five sections in order, the first four each ended
// by a separator and a page break; when the sector details hold one block per
// record of the store, in list order, each beginning "Sector: N"; and when the
// warp tree begins with the first record's number (or is empty with the
// store). `store` must be the sorted one the report was written from.
::testing::AssertionResult report_matches_store(std::string_view report, const SectorStore& store);
