#include "store/sector_batch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "store/sector_loader.h"
#include "store/sector_store.h"
#include "support/store_helpers.h"

namespace {

const char* op_name(BatchOp op) {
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
  auto close = [&](std::size_t end) -> ::testing::AssertionResult {
    if (open && end - display_at != length) {
      return ::testing::AssertionFailure() << "the display at " << display_at - 7 << " has length "
                                           << length << " for " << end - display_at << " bytes";
    }
    return ::testing::AssertionSuccess();
  };
  for (std::size_t at = in.offset(); in.next(op); at = in.offset()) {
    if (!opens_block(op.op)) continue;
    if (auto closed = close(at); !closed) return closed;
    open = op.op == BatchOp::DISPLAY;
    display_at = in.offset();
    length = op.length;
  }
  return close(in.offset());
}

using Write = std::function<void(SectorBatch&)>;

std::string every_byte() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

TEST(SectorBatchTest, EveryOperationReadsBackAsWritten) {
  const std::string LONG = std::string(510, 'x') + "!";  // the longest a line can give
  const std::string ALL = every_byte();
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
  const std::string first(batch.bytes());
  batch.display(3);
  batch.planet(std::string(100, 'p'));
  batch.warp(4);
  batch.report_mine(5);
  batch.truncate(block);
  EXPECT_EQ(batch.size(), block);
  EXPECT_EQ(batch.bytes(), first);
  // What follows is a block of its own, with a length of its own.
  batch.display(6);
  batch.warp(7);
  EXPECT_EQ(read_back(batch.bytes()), (std::vector<std::string>{"DISPLAY 1", "PORT \"first\"",
                                                                "WARP 2", "DISPLAY 6", "WARP 7"}));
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
  for (BatchOperation op; in.next(op);) ends.push_back(in.offset());

  for (std::size_t capacity = 0; capacity <= grown.size() + 1; ++capacity) {
    SectorBatch fixed = SectorBatch::with_fixed_capacity(capacity);
    write(fixed);
    std::size_t fit = 0;
    while (fit < ends.size() && ends[fit] <= capacity) ++fit;
    EXPECT_EQ(fixed.overflowed(), capacity < grown.size()) << capacity;
    EXPECT_EQ(fixed.size(), fit == 0 ? 0 : ends[fit - 1]) << capacity;
    EXPECT_EQ(read_back(fixed.bytes()), std::vector<std::string>(all.begin(), all.begin() + fit))
        << capacity;
    EXPECT_TRUE(display_lengths_match(fixed.bytes())) << capacity;
    // Truncating ends the overflow, and the room takes operations again.
    fixed.truncate(0);
    EXPECT_FALSE(fixed.overflowed()) << capacity;
    if (capacity >= 3) {
      fixed.report_sector(9);
      EXPECT_FALSE(fixed.overflowed()) << capacity;
      EXPECT_EQ(read_back(fixed.bytes()), (std::vector<std::string>{"REPORT_SECTOR 9"}))
          << capacity;
    }
  }
}

// The copy handed to another thread: the same bytes at every size, around
// the 64-byte steps of the fast copy, and a display left open goes on.
TEST(SectorBatchTest, AStreamingCopyHoldsTheSameBytes) {
  for (std::size_t texts : {0, 1, 2, 5, 17, 60, 400}) {
    SectorBatch from;
    from.display(3);
    for (std::size_t i = 0; i < texts; ++i) from.port(std::string(i % 70, 'a' + i % 26));
    SectorBatch copy = SectorBatch::with_fixed_capacity(from.size() + 3);
    copy.copy_streaming(from);
    EXPECT_EQ(copy.bytes(), from.bytes()) << texts;
    copy.warp(4);
    from.warp(4);
    EXPECT_FALSE(copy.overflowed()) << texts;
    EXPECT_EQ(copy.bytes(), from.bytes()) << texts;
    EXPECT_TRUE(display_lengths_match(copy.bytes())) << texts;
  }
}

// describe_store() of what one loader of `parts` parts makes of `batch`
// applied from `offset`.
std::string applied(std::string_view batch, std::size_t offset = 0, std::size_t parts = 1) {
  SectorStore store;
  {
    SectorLoader loader(store, parts);
    loader.apply(batch, offset);
  }
  EXPECT_TRUE(verify_store(store, false));
  return describe_store(store);
}

// What the loader does with each operation; the same with one part or with
// several.
TEST(SectorLoaderApplyTest, CarriesOutEachOperation) {
  struct Case {
    const char* name;
    Write write;
    const char* store;
  };
  const std::vector<Case> cases = {
      {"a display makes a record of what it shows",
       [](SectorBatch& b) {
         b.display(4);
         b.port("Xyl");
         b.planet("");
         b.fighters("12");
         b.ship(0, "Alpha");
         b.ship(1, "Beta");
         b.mined();
         b.warp(4);
         b.warp(9);
         b.warp(4);
       },
       "4 port=\"Xyl\" planet=\"\" fighters=\"12\" ships=[\"Alpha\" \"Beta\"] mined "
       "warps=[4 9? 4]\n"},
      {"a later display of a sector replaces the earlier one",
       [](SectorBatch& b) {
         b.display(4);
         b.port("Xyl");
         b.warp(6);
         b.display(6);
         b.display(4);
         b.fighters("f");
       },
       "6\n4 fighters=\"f\"\n"},
      {"a report line finds its record in place or makes one at the tail",
       [](SectorBatch& b) {
         b.display(1);
         b.report_sector(2);
         b.report_mine(1);
         b.report_sector(65535);
       },
       "1 mined\n2\n65535\n"},
      {"reported fighters replace those shown",
       [](SectorBatch& b) {
         b.display(1);
         b.fighters("a");
         b.report_fighters(1, "b");
       },
       "1 fighters=\"b\"\n"},
      {"a reported planet or port fills only one not known, empty counts as known",
       [](SectorBatch& b) {
         b.display(1);
         b.planet("");
         b.report_planet(1, "x");
         b.report_port(1, "y");
         b.report_port(1, "z");
       },
       "1 port=\"y\" planet=\"\"\n"},
      {"a display after report lines replaces what they told",
       [](SectorBatch& b) {
         b.report_planet(3, "x");
         b.report_mine(3);
         b.display(3);
       },
       "3\n"},
  };
  for (const Case& c : cases) {
    SectorBatch batch;
    c.write(batch);
    EXPECT_EQ(applied(batch.bytes()), c.store) << c.name;
    EXPECT_EQ(applied(batch.bytes(), 0, SectorLoader::MAX_PARTS), c.store) << c.name;
  }
}

TEST(SectorLoaderApplyTest, StartsAtTheGivenBlock) {
  SectorBatch batch;
  batch.display(1);
  batch.port("one");
  batch.warp(2);
  const std::size_t second = batch.size();
  batch.report_sector(3);
  batch.display(2);
  batch.warp(1);
  const std::size_t third = batch.size();
  batch.report_fighters(1, "many");
  struct Case {
    std::size_t offset;
    const char* store;
  };
  const Case cases[] = {
      {0, "1 port=\"one\" fighters=\"many\" warps=[2]\n3\n2 warps=[1]\n"},
      {second, "3\n2 warps=[1]\n1 fighters=\"many\"\n"},
      {third, "1 fighters=\"many\"\n"},
      {batch.size(), ""},
  };
  for (const Case& c : cases) {
    for (std::size_t parts : {1u, 3u}) {
      EXPECT_EQ(applied(batch.bytes(), c.offset, parts), c.store)
          << "offset " << c.offset << ", " << parts << " parts";
    }
  }
}

// Batches of many displays and report lines over numbers of every part, long
// enough for the loader's look-ahead, with sectors shown again and again.
std::vector<SectorBatch> varied_batches() {
  std::mt19937 random(7);
  std::vector<SectorBatch> batches(6);
  for (SectorBatch& batch : batches) {
    for (int block = 0; block < 80; ++block) {
      auto number =
          static_cast<std::uint16_t>(random() % 5 == 0 ? 1 + random() % 65535 : 1 + random() % 120);
      switch (random() % 6) {
        case 0:
          batch.report_mine(number);
          break;
        case 1:
          batch.report_planet(number, "planet " + std::to_string(block));
          break;
        case 2:
          batch.report_fighters(number, std::to_string(block));
          break;
        default:
          batch.display(number);
          batch.port("port " + std::to_string(block));
          for (std::uint32_t ship = random() % 8; ship-- > 0;) {
            batch.ship(ship, "ship " + std::to_string(ship));
          }
          for (std::uint32_t warp = random() % 6; warp-- > 0;) {
            batch.warp(static_cast<std::uint16_t>(1 + random() % 120));
          }
          break;
      }
    }
  }
  return batches;
}

// The parts of a loader, each given every batch in turn, make the store that
// one part makes: whether the parts take the batches one after the other
// or each part takes them all before the next part begins, as threads that
// run at once may.
TEST(SectorLoaderApplyTest, PartsAppliedOneByOneMakeTheStoreThatOnePartMakes) {
  const std::vector<SectorBatch> batches = varied_batches();
  SectorStore whole;
  {
    SectorLoader loader(whole);
    for (const SectorBatch& batch : batches) loader.apply(batch.bytes());
  }
  const std::string expected = describe_store(whole);
  for (std::size_t parts = 2; parts <= SectorLoader::MAX_PARTS; ++parts) {
    for (bool part_by_part : {false, true}) {
      SectorStore store;
      {
        SectorLoader loader(store, parts);
        ASSERT_EQ(loader.parts(), parts);
        if (part_by_part) {
          for (std::size_t part = 0; part < parts; ++part) {
            for (std::size_t b = 0; b < batches.size(); ++b) {
              loader.apply_part(part, batches[b].bytes(), 0, b + 1);
            }
          }
        } else {
          for (std::size_t b = 0; b < batches.size(); ++b) {
            for (std::size_t part = 0; part < parts; ++part) {
              loader.apply_part(part, batches[b].bytes(), 0, b + 1);
            }
          }
        }
      }
      EXPECT_TRUE(verify_store(store)) << parts << " parts";
      EXPECT_EQ(describe_store(store), expected)
          << parts << " parts, " << (part_by_part ? "part by part" : "batch by batch");
    }
  }
}

}  // namespace
