// A capture read on top of a store that another capture filled: cut
// wherever the scan stands between blocks, the two read one after the other
// give the store of the whole, plainly and in parallel alike; cut inside a
// display, the first one's end ends that display.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_scan.h"
#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "line_reader.h"
#include "parallel/parallel_reader.h"
#include "plain_reader.h"
#include "store/sector_batch.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

const std::string DATA = KORVAXEN_TEST_DATA;

// Every place of `capture` where the scan stands between blocks: after each
// of its steps.
std::vector<std::size_t> between_blocks(std::string_view capture) {
  LineReader in(capture, 0, false);
  SectorBatch batch;
  std::vector<std::size_t> places = {0};
  while (!in.eof()) {
    scan_step(in, batch);
    places.push_back(static_cast<std::size_t>(in.position()));
  }
  return places;
}

// The store of `first` with `second` read on top, plainly or in parallel.
std::string on_top(std::string_view first, std::string_view second, bool in_parallel) {
  SectorStore store = store_from(first);
  MemorySource source(second);
  if (in_parallel) {
    // More parts than the plain reading's one: records that one part made
    // are filled again by others.
    read_capture_in_parallel(source, store, {.chunk_size = 4096, .workers = 2, .appliers = 3});
  } else {
    read_capture(source, store);
  }
  EXPECT_TRUE(verify_store(store));
  return describe_store(store);
}

TEST(ReadingOnTopTest, CutBetweenBlocksTwoCapturesAreTheWhole) {
  for (const char* name : {"every_block.cap", "hideouts.cap", "report_example.cap"}) {
    std::string whole = read_file(DATA + "/" + name);
    std::string expected = store_of(whole);
    std::vector<std::size_t> places = between_blocks(whole);
    ASSERT_GT(places.size(), 5u) << name;
    for (std::size_t at : places) {
      std::string_view first = std::string_view(whole).substr(0, at);
      std::string_view second = std::string_view(whole).substr(at);
      for (bool in_parallel : {false, true}) {
        EXPECT_TRUE(same_bytes(expected, on_top(first, second, in_parallel)))
            << name << " cut at " << at << (in_parallel ? ", the second in parallel" : "");
      }
    }
  }
}

TEST(ReadingOnTopTest, CutInsideABlockTheFirstsEndEndsIt) {
  const std::string shown_again =
      "Sector: 5\r\nPort: Amber Quay, Class 1 (BBS)\r\nWarps lead to: 6\r\n\r\n"
      "Sector: 6\r\nWarps lead to: 5\r\n\r\n";
  struct Cut {
    std::string first;
    std::string second;
    std::string store;
  };
  const Cut cuts[] = {
      // The warp line of 7 stands outside any display in the second, and is
      // skipped; the display cut short replaces the earlier one of 5.
      {shown_again + "Sector: 5\r\nFighters in sector: 30\r\n",
       "Warps lead to: 7\r\n\r\nSector: 8\r\nWarps lead to: 5\r\n",
       "5 fighters=\"30\"\n6 warps=[5]\n8 warps=[5]\n"},
      // Cut in a line: the first's last line ends there, the rest of it is a
      // line of the second's top level.
      {shown_again + "Sector: 5\r\nWarps lead to: 6, 1", "2\r\n\r\n",
       "5 warps=[6 1?]\n6 warps=[5]\n"},
      // A report cut short keeps what it read; the rest of its lines are
      // read at the top level, where "Sector: 9 - ..." opens a display of 9.
      {shown_again + "*** Scout Report ***\r\nSector: 6 - Port: Quill Station (reported)\r\n",
       "Sector: 9 - Port: Dray Market\r\nPort: Ivy Cross\r\n*** End of Report ***\r\n",
       "5 port=\"Amber Quay, Class 1 (BBS)\" warps=[6]\n"
       "6 port=\"Quill Station (reported)\" warps=[5]\n"
       "9 port=\"Ivy Cross\"\n"},
  };
  for (const Cut& cut : cuts) {
    for (bool in_parallel : {false, true}) {
      EXPECT_TRUE(same_bytes(cut.store, on_top(cut.first, cut.second, in_parallel)))
          << visible(cut.first) << " | " << visible(cut.second);
    }
  }
}

// Displays of many sectors, shown again in no order, with reports between.
std::string game_of(int displays) {
  std::string capture;
  for (int i = 1; i <= displays; ++i) {
    std::string n = std::to_string(i * 7919 % 3001 + 1);
    capture += "Sector: " + n + "\r\nPort: Dock " + n + "\r\nOther Ships:\r\n  Pilot " +
               std::to_string(i) + "\r\nWarps lead to: " + std::to_string(i % 3001 + 1) + ", " +
               std::to_string(i % 97 + 1) + "\r\n\r\n";
    if (i % 13 == 0) {
      capture += "*** Scout Report ***\r\nSector: " + std::to_string(i + 5000) +
                 " - Port: Stall\r\n*** End of Report ***\r\n";
    }
  }
  return capture;
}

TEST(ReadingOnTopTest, OneParallelReadingOfSeveralCapturesIsEachOnTop) {
  // Cut where the scan stands between blocks into pieces of very different
  // sizes, so that the chunks kept from one to the next are of another size
  // now and then.
  std::string whole = game_of(6000);
  std::vector<std::size_t> places = between_blocks(whole);
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (double share : {0.02, 0.5, 0.55, 0.9, 1.0}) {
    std::size_t end = share == 1.0
                          ? whole.size()
                          : *std::lower_bound(places.begin(), places.end(),
                                              static_cast<std::size_t>(whole.size() * share));
    pieces.push_back(whole.substr(start, end - start));
    start = end;
  }
  SectorStore plain;
  for (const std::string& piece : pieces) {
    MemorySource source(piece);
    read_capture(source, plain);
  }
  std::string expected = describe_store(plain);
  ASSERT_EQ(expected, store_of(whole));

  for (const ParallelSettings& settings :
       {ParallelSettings{}, ParallelSettings{.chunk_size = 4096, .workers = 3, .appliers = 2},
        ParallelSettings{.workers = 1, .appliers = 4}}) {
    SectorStore store;
    {
      ParallelReading reading(store, whole.size() / pieces.size(), settings);
      for (const std::string& piece : pieces) {
        MemorySource source(piece);
        reading.read(source);
      }
      reading.finish();
    }
    EXPECT_TRUE(verify_store(store));
    EXPECT_TRUE(same_bytes(expected, describe_store(store)))
        << settings.chunk_size << " " << settings.workers << " " << settings.appliers;
  }
}

TEST(ReadingOnTopTest, CapturesAreReadInTheOrderGiven) {
  TempDir dir;
  write_file(dir.path("a.cap"), "Sector: 5\nWarps lead to: 6\n\n");
  write_file(dir.path("b.cap"),
             "Sector: 5\nWarps lead to: 7\n\n*** Scout Report ***\n"
             "Sector: 5 - Port: Quill Station (reported)\n*** End of Report ***\n");
  auto store_of_files = [&](std::vector<std::string> names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(dir.path(name));
    SectorStore store;
    scan_captures(store, paths);
    EXPECT_TRUE(verify_store(store));
    return describe_store(store);
  };
  EXPECT_EQ(store_of_files({"a.cap", "b.cap"}), "5 port=\"Quill Station (reported)\" warps=[7?]\n");
  // The later display replaces what the report added.
  EXPECT_EQ(store_of_files({"b.cap", "a.cap"}), "5 warps=[6?]\n");
  SectorStore store;
  std::vector<std::string> missing = {dir.path("a.cap"), dir.path("none.cap")};
  EXPECT_THROW(scan_captures(store, missing), CaptureError);
  EXPECT_EQ(describe_store(store), "5 warps=[6?]\n");
}

}  // namespace
