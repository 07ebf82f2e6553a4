// Helpers that let store tests read like a script: describe a store as
// text, check its links. (capture_helpers.h builds stores from captures.)
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "store/sector_store.h"

// One line per record in list order, e.g.
//   1 port="Xyl" planet="Ora" ships=["Alpha" "Beta"] mined warps=[2 7?]
// Null fields are left out; a warp whose target is null is marked '?'; bytes
// outside printable ASCII are written as escapes.
std::string describe_store(const SectorStore& store);

// One line per operation of a batch (sector_batch.h), in order, each DISPLAY
// on one line with the display-ops that follow it, e.g.
//   display 5 port="Xyl" ship[0]="Alpha" mined warp=2 warp=7
//   report-fighters 12 "50 fighters"
// Texts are written as visible() writes them.
std::string describe_batch(std::string_view batch);

// Bytes with control and non-ASCII bytes made visible (\r, \n, ^L, \xNN).
std::string visible(std::string_view bytes);

// Checks every invariant of the store: list links both ways, head and tail,
// the count, unique numbers in ascending order, the index, every warp's target and back links,
// ship slots filled without gaps. With `sweep`, also that the index holds no
// number that the list lacks (65536 lookups).
::testing::AssertionResult verify_store(const SectorStore& store, bool sweep = true);
