// Helpers that let store and capture tests read like a script: build a store
// from capture bytes, describe it as text, check its links.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Empties the store and scans `capture` into it.
void scan(std::string_view capture);

// One line per record in list order, e.g.
//   1 port="Xyl" planet="Ora" ships=["Alpha" "Beta"] mined warps=[2 7?]
// Null fields are left out; a warp whose target is null is marked '?'; bytes
// outside printable ASCII are written as escapes.
std::string describe_store();

// Scans `capture` and returns describe_store(), after checking the store.
std::string store_of(std::string_view capture);

// Bytes with control and non-ASCII bytes made visible (\r, \n, ^L, \xNN).
std::string visible(std::string_view bytes);

// Checks every invariant of the store: list links both ways, head and tail,
// unique numbers, the index, every warp's target and back links, ship slots
// filled without gaps.
::testing::AssertionResult verify_store();

// Describes the store and frees it whatever the test did.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};
