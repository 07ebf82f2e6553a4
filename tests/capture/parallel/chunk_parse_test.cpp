// The rule the parallel reading rests on, tested directly: a chunk parsed
// from its first line start, as if the scan stood between blocks there,
// agrees with the true scan from every place where both stand between
// blocks, and between_blocks_at() finds exactly those places.
#include "parallel/chunk_parse.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "block_scan.h"
#include "line_reader.h"
#include "support/store_helpers.h"

namespace {

// The true scan of a whole capture, step by step: for every place where it
// stands between blocks, the size its batch had there.
struct TrueScan {
  SectorBatch batch;
  std::map<std::uint64_t, std::size_t> between_blocks;  // place -> batch size
};

TrueScan true_scan(std::string_view capture) {
  TrueScan scan;
  LineReader in(capture, 0, false);
  scan.between_blocks[0] = 0;
  while (!in.eof()) {
    scan_step(in, scan.batch);
    scan.between_blocks[in.position()] = scan.batch.size();
  }
  return scan;
}

// Checks the parse of the chunk of `capture` that begins at `from` (and runs
// to `to`) against the true scan: from every place where the parse says it
// stood between blocks, its batch up to its end must be the true scan's, and
// the parse must stop only between blocks.
::testing::AssertionResult agrees(std::string_view capture, std::size_t from, std::size_t to,
                                  const TrueScan& truth) {
  ChunkParse parse(4096);
  parse_chunk(capture.substr(from, to - from), from, to == capture.size(), parse);
  if (!parse.has_start) return ::testing::AssertionSuccess();
  for (auto [at, true_size] : truth.between_blocks) {
    if (at < parse.start || at >= parse.end) continue;
    std::optional<std::size_t> place = parse.between_blocks_at(at);
    if (!place) continue;
    // Agreeing from `at`, the two stop between blocks at the parse's end.
    auto end = truth.between_blocks.find(parse.end);
    if (end == truth.between_blocks.end()) {
      return ::testing::AssertionFailure()
             << "the parse claims to stand between blocks at " << at << " but stops at "
             << parse.end << ", where the true scan is inside a block";
    }
    std::string_view ours = parse.batch.bytes().substr(*place);
    std::string_view theirs = truth.batch.bytes().substr(true_size, end->second - true_size);
    if (ours != theirs) {
      return ::testing::AssertionFailure()
             << "from " << at << " the parse's batch differs from the true scan's (" << ours.size()
             << " against " << theirs.size() << " bytes)";
    }
    // The data ends at the capture's end, or at a 0x1A that the chunk holds.
    bool data_ends = (parse.end == capture.size() && to == capture.size()) ||
                     (parse.end < to && capture[parse.end] == '\x1A');
    if (parse.ended != data_ends) {
      return ::testing::AssertionFailure() << "the parse's end of data is wrong at " << parse.end;
    }
  }
  return ::testing::AssertionSuccess();
}

// Captures whose blocks a chunk can begin inside of in every way.
struct Capture {
  const char* name;
  std::string bytes;
};

std::vector<Capture> captures() {
  std::string long_report = "*** Scout Report ***\n";
  for (int i = 1; i <= 12; ++i) {
    long_report += "Sector: " + std::to_string(i) + " - Port: Stall " + std::to_string(i) + "\n";
  }
  long_report += "*** End of Report ***\nSector: 9\nPort: After\n\n";
  return {
      {"displays of every line kind",
       "Sector: 5\r\nPort: Dock\r\nPlanet: Rock\r\nFighters in sector: 9\r\n"
       "** WARNING! SECTOR IS MINED! **\r\nOther Ships:\r\n  Pilot\r\n\f  Pilot 2\r\n"
       "Warps lead to: 6, 7\r\n\r\nSector: 6\r\nWarps lead to: 5\r\n\r\n"},
      // A chunk that begins inside the report takes its sector lines for the
      // starts of displays.
      {"a report of sector lines", long_report},
      {"a display line right behind a display",
       "Sector: 1\nPort: A\nSector: 2\nPort: B\nWarps lead to: 1\n\nSector: 3\n\n"},
      {"a ship list that a chunk begins inside of",
       "Sector: 4\nOther Ships:\nSector: 8\nPort: no\nWarps lead to: 4\n\nSector: 8\n\n"},
      {"long lines in pieces", "Sector: 3\nPort: " + std::string(700, 'p') +
                                   "\nWarps lead to: 4\n" + std::string(1100, 'x') +
                                   "Sector: 7\n\nSector: 4\n\n"},
      {"an end mark",
       "Sector: 1\nWarps lead to: 2\n\nSector: 2\n\x1A"
       "Sector: 3\n\n"},
      {"no line feed at the end", "Sector: 1\nPort: A\n\nSector: 2\nPort: Half"},
      {"CR alone", "Sector: 5\rPort: X\r\nSector: 6\r\r\nPort: Y\r\n\r\n"},
  };
}

TEST(ChunkParseTest, AChunkAgreesWithTheTrueScanWhereverBothStandBetweenBlocks) {
  for (const Capture& capture : captures()) {
    TrueScan truth = true_scan(capture.bytes);
    const std::size_t size = capture.bytes.size();
    // Every place a chunk can begin, and chunks that end short of the data
    // (their last step is cut) as well as at its end.
    for (std::size_t from = 0; from < size; ++from) {
      for (std::size_t to : {size, std::min(size, from + 40), std::min(size, from + 97)}) {
        ASSERT_TRUE(agrees(capture.bytes, from, to, truth))
            << capture.name << ", chunk " << from << ".." << to;
      }
    }
  }
}

// The places a parse stood between blocks: its start, the end of every step
// it read outside a block, and its end; never inside a block it read.
TEST(ChunkParseTest, BetweenBlocksAtKnowsTheParsesOwnBlocks) {
  std::string capture = "noise\nSector: 4\nPort: P\n\nmore noise\nSector: 5\n\n";
  ChunkParse parse(4096);
  parse_chunk(capture, 0, true, parse);
  ASSERT_TRUE(parse.has_start);
  EXPECT_TRUE(parse.ended);
  EXPECT_EQ(parse.end, capture.size());
  ASSERT_EQ(parse.blocks.size(), 2u);
  struct Case {
    std::uint64_t at;
    bool between;
  } cases[] = {
      {0, true},    // the start
      {6, true},    // behind "noise", where the first display opens
      {16, false},  // inside the first display
      {23, false},
      {25, true},  // behind the empty line that ended it
      {36, true},
      {46, false},  // inside the second display
      {capture.size(), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse.between_blocks_at(c.at).has_value(), c.between) << "at " << c.at;
  }
  // Between blocks, the place in the batch is where the next block's
  // operations begin.
  EXPECT_EQ(parse.between_blocks_at(6), parse.blocks[0].batch_offset);
  EXPECT_EQ(parse.between_blocks_at(25), parse.blocks[1].batch_offset);
  EXPECT_EQ(parse.between_blocks_at(capture.size()), parse.batch.size());
}

TEST(ChunkParseTest, AParseBeginsBehindTheFirstLineFeedAndStopsBeforeACutStep) {
  std::string capture = "tail of a line\nSector: 4\nPort: P\n\nSector: 5\nPort: cut";
  ChunkParse parse(4096);
  parse_chunk(capture, 100, false, parse);
  ASSERT_TRUE(parse.has_start);
  EXPECT_EQ(parse.start, 100 + capture.find("Sector: 4"));
  // The second display needs bytes beyond the chunk: the parse ends before it.
  EXPECT_EQ(parse.end, 100 + capture.find("Sector: 5"));
  EXPECT_FALSE(parse.ended);
  EXPECT_EQ(parse.blocks.size(), 1u);

  ChunkParse none(4096);
  parse_chunk("no line feed at all", 100, false, none);
  EXPECT_FALSE(none.has_start);
}

// A parse never allocates: out of room for its operations or its blocks, it
// ends before the step that needs more, between blocks.
TEST(ChunkParseTest, AParseOutOfRoomStopsBetweenBlocks) {
  std::string capture;
  for (int i = 1; i <= 300; ++i) capture += "Sector: " + std::to_string(i) + "\nPort: P\n\n";
  ChunkParse small(256);  // room for a few hundred bytes and a few blocks
  parse_chunk(capture, 0, true, small);
  EXPECT_FALSE(small.ended);
  EXPECT_FALSE(small.batch.overflowed());
  ASSERT_FALSE(small.blocks.empty());
  TrueScan truth = true_scan(capture);
  auto end = truth.between_blocks.find(small.end);
  ASSERT_NE(end, truth.between_blocks.end());
  EXPECT_EQ(small.batch.bytes(), truth.batch.bytes().substr(0, end->second));
}

}  // namespace
