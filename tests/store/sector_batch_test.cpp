/*
 * Writes operations into a `SectorBatch`, reads them back with `BatchReader` and compares the two.
 * `read_back` turns the bytes into readable lines that the cases list as expectations, and
 * `display_lengths_match` separately measures each display against the length stored with it. The
 * same writes go to a growing batch and to fixed ones, with the growing batch showing what the
 * fixed ones should hold. Truncation is tried both at a block boundary and as the way out of an
 * overflow.
 */
#include "store/sector_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/store_helpers.h"

namespace {

const char* op_name(BatchOp op) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when an operation is added; "?" is left for values outside the enumeration.
  switch (op) {
    case BatchOp::DISPLAY:
      return "DISPLAY";
    case BatchOp::PORT:
      return "PORT";
    case BatchOp::PLANET:
      return "PLANET";
    case BatchOp::FIGHTERS:
      return "FIGHTERS";
    case BatchOp::SHIP:
      return "SHIP";
    case BatchOp::MINED:
      return "MINED";
    case BatchOp::WARP:
      return "WARP";
    case BatchOp::REPORT_SECTOR:
      return "REPORT_SECTOR";
    case BatchOp::REPORT_MINE:
      return "REPORT_MINE";
    case BatchOp::REPORT_FIGHTERS:
      return "REPORT_FIGHTERS";
    case BatchOp::REPORT_PLANET:
      return "REPORT_PLANET";
    case BatchOp::REPORT_PORT:
      return "REPORT_PORT";
  }
  return "?";
}

// Relies on the order of `BatchOp`: the report operations must stay at its end, from REPORT_SECTOR
// on. A display operation added behind them would be taken for the start of a block.
bool opens_block(BatchOp op) { return op == BatchOp::DISPLAY || op >= BatchOp::REPORT_SECTOR; }

// The operations of `bytes` from `offset` on, one line each: `DISPLAY 7`,
// `SHIP 3 "Alpha"`, `REPORT_PORT 9 "Class 1"`. With `skip`, each display's
// operations are passed by its length, leaving the DISPLAY and report lines.
std::vector<std::string> read_back(std::string_view bytes, std::size_t offset = 0,
                                   bool skip = false) {
  std::vector<std::string> lines;
  BatchReader in(bytes, offset);
  BatchOperation op;
  while (in.next(op)) {
    std::string line = op_name(op.op);
    switch (op.op) {
      case BatchOp::DISPLAY:
      case BatchOp::WARP:
      case BatchOp::REPORT_SECTOR:
      case BatchOp::REPORT_MINE:
        line += ' ' + std::to_string(op.number);
        break;
      case BatchOp::PORT:
      case BatchOp::PLANET:
      case BatchOp::FIGHTERS:
        // Texts may hold any byte, so `visible` spells out the unprintable ones: a NUL shows as
        // \x00 in the expected lines.
        line += " \"" + visible(op.text) + '"';
        break;
      case BatchOp::SHIP:
        line += ' ' + std::to_string(op.slot) + " \"" + visible(op.text) + '"';
        break;
      case BatchOp::MINED:
        break;
      case BatchOp::REPORT_FIGHTERS:
      case BatchOp::REPORT_PLANET:
      case BatchOp::REPORT_PORT:
        line += ' ' + std::to_string(op.number) + " \"" + visible(op.text) + '"';
        break;
    }
    lines.push_back(line);
    // The reader now stands just behind the DISPLAY, the point its length is counted from. Passing
    // that many bytes leads to the next DISPLAY, a report line or the end of the batch.
    if (skip && op.op == BatchOp::DISPLAY) in.skip_display(op.length);
  }
  return lines;
}

// Every DISPLAY's length is the size of the display-ops behind it: they
// end where the next DISPLAY or report line begins, or the batch ends.
::testing::AssertionResult display_lengths_match(std::string_view bytes) {
  BatchReader in(bytes);
  BatchOperation op;
  std::size_t display_at = 0;  // where the open display's operations begin
  std::uint32_t length = 0;
  bool open = false;
  // Checks the display that is open, if there is one, against `end`, the offset at which its
  // operations stop. `display_at` lies behind the DISPLAY itself, so the message steps back 7
  // bytes to name its start.
  auto close = [&](std::size_t end) -> ::testing::AssertionResult {
    if (open && end - display_at != length) {
      return ::testing::AssertionFailure() << "the display at " << display_at - 7 << " has length "
                                           << length << " for " << end - display_at << " bytes";
    }
    return ::testing::AssertionSuccess();
  };
  // `at` is taken before each read, so it is the offset where the operation in `op` begins and
  // therefore where the block before it ends. With two displays back to back, the second begins at
  // 7, exactly where the first's operations would, and the first's length must be 0.
  for (std::size_t at = in.offset(); in.next(op); at = in.offset()) {
    if (!opens_block(op.op)) continue;
    if (auto closed = close(at); !closed) return closed;
    // A report line closes a display without opening another, so the bytes behind it are not
    // measured.
    open = op.op == BatchOp::DISPLAY;
    display_at = in.offset();
    length = op.length;
  }
  // The last display has no block behind it to close it; it runs to the end of the batch.
  return close(in.offset());
}

using Write = std::function<void(SectorBatch&)>;

std::string every_byte() {
  std::string bytes;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

TEST(SectorBatchTest, EveryOperationReadsBackAsWritten) {
  const std::string LONG = std::string(510, 'x') + "!";  // the longest a line can give
  const std::string ALL = every_byte();
  // The explicit size keeps both bytes; without it the string would stop at the leading NUL and be
  // empty.
  const std::string NUL_FF("\0\xFF", 2);
  struct Case {
    const char* name;
    Write write;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"nothing", [](SectorBatch&) {}, {}},
      {"a display with each of its operations",
       [](SectorBatch& b) {
         b.display(7);
         b.port("Xyl");
         b.planet("Ora");
         b.fighters("1,200");
         b.ship(0, "Alpha");
         // The last slot. The expected line spells it as 19, so changing MAX_SHIPS means changing
         // the expectations too.
         b.ship(MAX_SHIPS - 1, "Twentieth");
         b.mined();
         b.warp(1);
         b.warp(65535);
       },
       {"DISPLAY 7", "PORT \"Xyl\"", "PLANET \"Ora\"", "FIGHTERS \"1,200\"", "SHIP 0 \"Alpha\"",
        "SHIP 19 \"Twentieth\"", "MINED", "WARP 1", "WARP 65535"}},
      {"each report line",
       [](SectorBatch& b) {
         b.report_sector(1);
         b.report_mine(65535);
         b.report_fighters(300, "50");
         // 32768 and 40000 do not fit a signed 16-bit number, and 300 does not fit one byte, so a
         // sector number that is narrowed or sign-extended on the way would read back differently.
         b.report_planet(32768, "Kyr");
         b.report_port(40000, "Class 9");
       },
       {"REPORT_SECTOR 1", "REPORT_MINE 65535", "REPORT_FIGHTERS 300 \"50\"",
        "REPORT_PLANET 32768 \"Kyr\"", "REPORT_PORT 40000 \"Class 9\""}},
      {"empty texts",
       [](SectorBatch& b) {
         b.display(2);
         b.port("");
         b.planet("");
         b.fighters("");
         b.ship(0, "");
         b.report_fighters(3, "");
         b.report_planet(3, "");
         b.report_port(3, "");
       },
       {"DISPLAY 2", "PORT \"\"", "PLANET \"\"", "FIGHTERS \"\"", "SHIP 0 \"\"",
        "REPORT_FIGHTERS 3 \"\"", "REPORT_PLANET 3 \"\"", "REPORT_PORT 3 \"\""}},
      {"texts of any byte",
       [&](SectorBatch& b) {
         b.display(4);
         b.port(ALL);
         b.ship(5, NUL_FF);
         b.report_planet(5, NUL_FF);
       },
       {"DISPLAY 4", "PORT \"" + visible(ALL) + '"', "SHIP 5 \"\\x00\\xFF\"",
        "REPORT_PLANET 5 \"\\x00\\xFF\""}},
      {"texts of 511 bytes",
       [&](SectorBatch& b) {
         b.display(5);
         b.planet(LONG);
         b.ship(MAX_SHIPS - 1, LONG);
         b.report_port(6, LONG);
       },
       {"DISPLAY 5", "PLANET \"" + LONG + '"', "SHIP 19 \"" + LONG + '"',
        "REPORT_PORT 6 \"" + LONG + '"'}},
  };
  for (const Case& c : cases) {
    SectorBatch grown;
    c.write(grown);
    EXPECT_EQ(read_back(grown.bytes()), c.lines) << c.name;
    EXPECT_EQ(grown.size(), grown.bytes().size()) << c.name;
    EXPECT_TRUE(display_lengths_match(grown.bytes())) << c.name;
    EXPECT_FALSE(grown.overflowed()) << c.name;
    // A fixed batch of exactly that size holds all of it.
    SectorBatch fixed = SectorBatch::with_fixed_capacity(grown.size());
    c.write(fixed);
    EXPECT_FALSE(fixed.overflowed()) << c.name;
    EXPECT_EQ(fixed.bytes(), grown.bytes()) << c.name;
  }
}

// A reader that passes each display by its length lands on the operation
// that follows it: the loader's look-ahead reads batches that way.
TEST(SectorBatchTest, ADisplaysLengthPassesExactlyItsOperations) {
  struct Case {
    const char* name;
    Write write;
    std::vector<std::string> skipped;
  };
  const std::vector<Case> cases = {
      {"a display, then a report line",
       [](SectorBatch& b) {
         b.display(1);
         b.port("p");
         b.warp(2);
         b.report_sector(3);
       },
       {"DISPLAY 1", "REPORT_SECTOR 3"}},
      {"two displays in a row",
       [](SectorBatch& b) {
         b.display(1);
         b.warp(2);
         b.warp(3);
         b.display(4);
         b.ship(0, "s");
         b.mined();
       },
       {"DISPLAY 1", "DISPLAY 4"}},
      {"empty displays",
       [](SectorBatch& b) {
         // Nothing follows this DISPLAY, so its length is 0 and skipping it must not move the
         // reader past the next one.
         b.display(1);
         b.display(2);
         b.fighters("f");
         b.display(3);
       },
       {"DISPLAY 1", "DISPLAY 2", "DISPLAY 3"}},
      {"displays across report lines",
       [](SectorBatch& b) {
         b.report_mine(5);
         b.report_port(6, "x");
         b.display(7);
         // This text and the ships in every slot push the display's length well past 255, beyond
         // what a single byte could count.
         b.planet(std::string(300, 'p'));
         for (std::size_t slot = 0; slot < MAX_SHIPS; ++slot) b.ship(slot, "ship");
         b.warp(8);
         b.report_fighters(7, "many");
         b.display(8);
         b.warp(7);
         b.report_sector(9);
       },
       {"REPORT_MINE 5", "REPORT_PORT 6 \"x\"", "DISPLAY 7", "REPORT_FIGHTERS 7 \"many\"",
        "DISPLAY 8", "REPORT_SECTOR 9"}},
  };
  for (const Case& c : cases) {
    SectorBatch batch;
    c.write(batch);
    EXPECT_EQ(read_back(batch.bytes(), 0, true), c.skipped) << c.name;
    EXPECT_TRUE(display_lengths_match(batch.bytes())) << c.name;
  }
}

TEST(SectorBatchTest, TruncateDropsEverythingFromABlockOn) {
  SectorBatch batch;
  batch.display(1);
  batch.port("first");
  batch.warp(2);
  const std::size_t block = batch.size();
  // A copy rather than a view, because the batch is written to again before the comparison.
  const std::string first(batch.bytes());
  batch.display(3);
  batch.planet(std::string(100, 'p'));
  batch.warp(4);
  batch.report_mine(5);
  // `block` was taken between two blocks, so the cut leaves display 1 whole and removes display 3
  // together with the report line behind it.
  batch.truncate(block);
  EXPECT_EQ(batch.size(), block);
  EXPECT_EQ(batch.bytes(), first);
  // What follows is a block of its own, with a length of its own.
  batch.display(6);
  batch.warp(7);
  EXPECT_EQ(read_back(batch.bytes()), (std::vector<std::string>{"DISPLAY 1", "PORT \"first\"",
                                                                "WARP 2", "DISPLAY 6", "WARP 7"}));
  // Display 1 must keep the length it had before the cut, and display 6 must count only its own
  // warp, not what was dropped.
  EXPECT_TRUE(display_lengths_match(batch.bytes()));
  batch.clear();
  EXPECT_EQ(batch.size(), 0u);
  EXPECT_EQ(batch.bytes(), "");
  batch.report_sector(8);
  EXPECT_EQ(read_back(batch.bytes()), (std::vector<std::string>{"REPORT_SECTOR 8"}));
}

// A fixed batch of every capacity up to what the operations need: it holds
// the whole operations that fit, and nothing of the first that does not
// nor of any after it, even one small enough for the room that is left.
TEST(SectorBatchTest, AFixedBatchThatOverflowsKeepsOnlyWholeOperations) {
  const Write write = [](SectorBatch& b) {
    b.display(1);
    b.port(std::string(40, 'p'));
    b.warp(2);
    b.report_sector(3);
    b.display(4);
    b.ship(0, "s");
    b.mined();
    b.report_planet(5, "Ora");
  };
  SectorBatch grown;
  write(grown);
  const std::vector<std::string> all = read_back(grown.bytes());
  std::vector<std::size_t> ends;  // where each operation ends
  BatchReader in(grown.bytes());
  // After each read the offset is the end of that operation, so `ends` rises, and its last entry
  // is the size of the batch.
  for (BatchOperation op; in.next(op);) ends.push_back(in.offset());

  // Runs one past the full size, to cover the exact fit and a batch with a byte to spare.
  for (std::size_t capacity = 0; capacity <= grown.size() + 1; ++capacity) {
    SectorBatch fixed = SectorBatch::with_fixed_capacity(capacity);
    write(fixed);
    // Counts the leading operations that end within the capacity. The first DISPLAY ends at 7, so
    // capacities 0 to 6 keep nothing. At 7 the DISPLAY stays alone: the 40-byte port does not fit,
    // and the short warp after it is refused as well.
    std::size_t fit = 0;
    while (fit < ends.size() && ends[fit] <= capacity) ++fit;
    EXPECT_EQ(fixed.overflowed(), capacity < grown.size()) << capacity;
    // With nothing kept there is no ends[fit - 1] to look up.
    EXPECT_EQ(fixed.size(), fit == 0 ? 0 : ends[fit - 1]) << capacity;
    EXPECT_EQ(read_back(fixed.bytes()), std::vector<std::string>(all.begin(), all.begin() + fit))
        << capacity;
    // A display cut short by the overflow must carry the length of the operations that were kept,
    // not of those that were attempted.
    EXPECT_TRUE(display_lengths_match(fixed.bytes())) << capacity;
    // Truncating ends the overflow, and the room takes operations again.
    fixed.truncate(0);
    EXPECT_FALSE(fixed.overflowed()) << capacity;
    // Three bytes are room enough for a REPORT_SECTOR; the smaller capacities are left out, as the
    // write could overflow them again.
    if (capacity >= 3) {
      fixed.report_sector(9);
      EXPECT_FALSE(fixed.overflowed()) << capacity;
      EXPECT_EQ(read_back(fixed.bytes()), (std::vector<std::string>{"REPORT_SECTOR 9"}))
          << capacity;
    }
  }
}

}  // namespace
