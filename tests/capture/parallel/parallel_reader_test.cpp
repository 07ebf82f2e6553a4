// The parallel reading against the plain reader: whatever the chunk size,
// the number of workers and appliers, and whether parts of the capture fail
// to be read, the store must be the one that the plain reader gives.
#include "parallel/parallel_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "block_scan.h"
#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "line_reader.h"
#include "plain_reader.h"
#include "store/sector_batch.h"
#include "store/sector_loader.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

const std::string DATA = KORVAXEN_TEST_DATA;

// Displays of every line kind with sectors shown again and scout reports
// between them.
std::string many_blocks(int count) {
  std::string capture;
  for (int i = 1; i <= count; ++i) {
    int number = i * 7919 % 30011 + 1;  // shown again now and then, in no order
    std::string n = std::to_string(number);
    capture += "Sector: " + n + "\r\nPort: Dock " + n + "\r\nPlanet: World " + n +
               "\r\nFighters in sector: " + std::to_string(i) + "\r\n";
    if (i % 5 == 0) capture += "** WARNING! SECTOR IS MINED! **\r\n";
    capture += "Other Ships:\r\n  Pilot " + n + "\r\n\f  Pilot " + std::to_string(i) + "\r\n";
    capture += "Warps lead to: " + std::to_string(number % 30011 + 1) + ", " +
               std::to_string(i % 40000 + 1) + "\r\n\r\n";
    if (i % 11 == 0) {
      capture += "*** Scout Report ***\r\nYour scout found a SECTOR MINE in sector " +
                 std::to_string(i + 30000) + "!\r\nSector: " + std::to_string(i + 30001) +
                 " - defended by " + n + " (Pact)\r\nSector: " + n + " - Planet: Rock\r\n" +
                 "Sector: " + n + " - Port: Stall\r\n*** End of Report ***\r\n";
    }
  }
  return capture;
}

std::string read_plainly(std::string_view capture) {
  SectorStore store = store_from(capture);
  return describe_store(store);
}

// The store of the plain reading of `capture` when its bytes cannot be had
// from `cut` on, step by step: every step that ended before is kept, but for
// a display that the cut falls in, which is left out whole (a report's lines
// read before it stay).
std::string read_plainly_until(std::string_view capture, std::size_t cut) {
  LineReader in(capture.substr(0, cut), 0, true);
  SectorBatch batch;
  while (!in.eof()) {
    std::size_t step_start = batch.size();
    if (scan_step(in, batch) == Step::DISPLAY && in.cut()) batch.truncate(step_start);
  }
  SectorStore store;
  SectorLoader(store).apply(batch.bytes());
  return describe_store(store);
}

std::string read_with(std::string_view capture, const ParallelSettings& settings) {
  SectorStore store = store_read_in_parallel(capture, settings);
  EXPECT_TRUE(verify_store(store));
  return describe_store(store);
}

// Captures whose blocks cross chunk boundaries in every way: a report many
// chunks long, whose sector lines a worker that begins inside it takes for
// displays; lines longer than a line; CR LF split by a boundary; an end mark;
// no line feed at all; a display cut off at the end.
std::vector<std::pair<const char*, std::string>> crossing_captures() {
  std::string long_report = "*** Scout Report ***\n";
  for (int i = 1; i <= 400; ++i) {
    long_report += "Sector: " + std::to_string(i) + " - Port: Stall " + std::to_string(i) + "\n";
  }
  long_report += "*** End of Report ***\nSector: 9\nPort: After\n\n";
  std::string long_lines;
  for (int i = 1; i <= 30; ++i) {
    long_lines += "Sector: " + std::to_string(i) + "\r\nPort: " + std::string(700 + i, 'p') +
                  "\r\nOther Ships:\r\n" + std::string(1500, 's') +
                  "\r\nWarps lead to: " + std::to_string(i + 1) + "\r\n" + std::string(1100, 'x') +
                  "Sector: 77\r\n";
  }
  std::string end_mark = many_blocks(200) + "\x1A" + many_blocks(100);
  return {
      {"many blocks", many_blocks(300)},
      {"a long report", long_report + long_report},
      {"long lines", long_lines},
      {"an end mark", end_mark},
      {"no line feed", "Sector: 5\rPort: X\r" + std::string(3000, 'z')},
      {"cut off", "Sector: 1\nWarps lead to: 2\n\nSector: 2\nPort: Half"},
      {"every block", read_file(DATA + "/every_block.cap")},
      {"sample", read_file(std::string(KORVAXEN_EXAMPLES) + "/sample.cap")},
      {"empty", ""},
  };
}

TEST(ParallelReaderTest, ChunksOfAnySizeGiveThePlainReadersStore) {
  for (const auto& [name, capture] : crossing_captures()) {
    std::string expected = read_plainly(capture);
    for (std::size_t chunk : {1, 2, 3, 5, 17, 64, 511, 512, 513, 4096, 65536}) {
      // Chunks of a few bytes cost a hand-off each: the small captures take
      // them, the large ones the chunks from a line's length on.
      if (chunk < 17 && capture.size() > 20000) continue;
      struct Threads {
        std::size_t workers, appliers;
      } counts[] = {{1, 1}, {3, 2}, {2, 4}};
      for (auto [workers, appliers] : counts) {
        SCOPED_TRACE(std::string(name) + ", chunks of " + std::to_string(chunk) + ", " +
                     std::to_string(workers) + " workers, " + std::to_string(appliers) +
                     " appliers");
        ParallelSettings settings{.chunk_size = chunk, .workers = workers, .appliers = appliers};
        ASSERT_TRUE(same_bytes(expected, read_with(capture, settings)));
      }
    }
  }
}

// Random captures built from the pieces that decide something: keywords of
// every block, numbers, line ends of every kind, end marks and NULs.
TEST(ParallelReaderTest, RandomCapturesGiveThePlainReadersStore) {
  const std::vector<std::string> pieces = {"Sector: ",
                                           "Sector  : ",
                                           "Port: ",
                                           "Planet: ",
                                           "Warps lead to: ",
                                           "Other Ships:",
                                           "Fighters in sector: ",
                                           "** WARNING! SECTOR IS MINED! **",
                                           "*** Scout Report ***",
                                           "Loading course into battle group computer.",
                                           "*** End of Report ***",
                                           " - Port: ",
                                           " - Planet: ",
                                           " - defended by ",
                                           "Your scout found a SECTOR MINE in sector ",
                                           "1",
                                           "42",
                                           "65535",
                                           "0",
                                           ", ",
                                           " ",
                                           "\n",
                                           "\r\n",
                                           "\r",
                                           "\f",
                                           std::string(1, '\0'),
                                           "\x1A",
                                           std::string(600, 'w')};
  std::mt19937 random(20261224);
  for (int round = 0; round < 150; ++round) {
    std::string capture;
    std::size_t length = random() % 3000;
    while (capture.size() < length) {
      // The end mark and the long word come rarely, line feeds often.
      std::size_t piece = random() % pieces.size();
      if (piece >= pieces.size() - 2 && random() % 20 != 0) continue;
      capture += pieces[piece];
      if (random() % 3 == 0) capture += "\n";
    }
    ParallelSettings settings{.chunk_size = 1 + random() % 300,
                              .workers = 1 + random() % 4,
                              .appliers = 1 + random() % 4};
    SCOPED_TRACE("round " + std::to_string(round) + ", chunks of " +
                 std::to_string(settings.chunk_size));
    ASSERT_TRUE(same_bytes(read_plainly(capture), read_with(capture, settings)));
  }
}

// A colour terminal's log of a capture: complete escape sequences put in at
// random places, inside keywords, numbers and texts and between CR and LF.
// Reading it must give the store of the plain capture, whatever the chunks.
std::string coloured(std::string_view capture, unsigned seed) {
  static const char* const sequences[] = {
      "\x1B[0m",
      "\x1B[1;36m",
      "\x1B[38;5;208m",
      "\x1B[K",
      "\x1B[2J\x1B[H",
      "\x1B[?25l",
      "\x1B]0;VOXTAN - connected\a",
      "\x1B]2;title\x1B\\",
      "\x1B(B",
      "\x1B)0",
      "\x1B"
      "7",
      "\x1B"
      "8",
      "\x1B"
      "M",
      "\x1B=",
      "\x1B[2~",
      "\x1B[m\x0F",
      "\x0E",
  };
  std::mt19937 random(seed);
  std::string out;
  for (char c : capture) {
    if (random() % 4 == 0) out += sequences[random() % std::size(sequences)];
    out += c;
  }
  return out;
}

TEST(ParallelReaderTest, TerminalSequencesAnywhereChangeNothing) {
  for (const auto& [name, capture] : crossing_captures()) {
    if (capture.find('\x1B') != std::string::npos) continue;
    std::string expected = read_plainly(capture);
    for (unsigned seed = 1; seed <= 3; ++seed) {
      std::string bytes = coloured(capture, seed);
      for (std::size_t chunk : {5, 64, 513, 65536}) {
        SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed) + ", chunks of " +
                     std::to_string(chunk));
        if (chunk < 17 && bytes.size() > 20000) continue;
        ASSERT_TRUE(same_bytes(expected, read_with(bytes, {.chunk_size = chunk})));
      }
    }
  }
}

// A capture file of several megabytes, read the way the program reads it,
// from a regular file (in parallel) and through a pipe (plainly).
TEST(ParallelReaderTest, ALargeFileAndAPipeGiveThePlainReadersStore) {
  std::string capture = many_blocks(40000);
  ASSERT_GT(capture.size(), std::size_t{4} << 20);
  std::string expected = read_plainly(capture);
  TempDir dir;
  std::string path = dir.path("large.cap");
  write_file(path, capture);
  SectorStore from_file;
  scan_capture(from_file, path);
  EXPECT_TRUE(verify_store(from_file));
  EXPECT_TRUE(same_bytes(expected, describe_store(from_file)));

#if KORVAXEN_POSIX_TESTS
  std::string fifo = dir.path("live.cap");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(capture.data(), 1, capture.size(), out);
    std::fclose(out);
  });
  SectorStore from_pipe;
  scan_capture(from_pipe, fifo);
  writer.join();
  EXPECT_TRUE(same_bytes(expected, describe_store(from_pipe)));
#endif
}

// A source that gives the bytes of memory, but not from byte `bad` on: a read
// that reaches it gives the bytes before it, and a read from there fails.
// With `once`, only the first read of a whole chunk that holds it fails (a
// worker's: the calling thread reads less at a time, and reading that part
// itself, gets the bytes).
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::string_view bytes, std::uint64_t bad, bool once, bool sized)
      : ByteSource("bad.cap"), memory_(bytes), bad_(bad), once_(once), sized_(sized) {}
  std::optional<std::uint64_t> size() const override {
    return sized_ ? memory_.size() : std::nullopt;
  }
  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) override {
    bool touches = offset + to.size() > bad_;
    if (once_) {
      bool holds = offset <= bad_ && touches && to.size() > LineReader::LARGEST_READ;
      if (holds && !failed_.exchange(true)) return std::nullopt;
      return memory_.read(offset, to);
    }
    if (offset >= bad_) return std::nullopt;
    if (touches) to = to.first(static_cast<std::size_t>(bad_ - offset));
    return memory_.read(offset, to);
  }

 private:
  MemorySource memory_;
  std::uint64_t bad_;
  bool once_;
  bool sized_;
  std::atomic<bool> failed_ = false;
};

TEST(ParallelReaderTest, AReadThatFailsOnceIsReadAgainByTheCallingThread) {
  std::string capture = many_blocks(1200);
  std::string expected = read_plainly(capture);
  for (std::uint64_t bad : {std::uint64_t{10}, std::uint64_t{150000}, capture.size() - 10}) {
    for (std::size_t workers : {1, 3}) {
      SCOPED_TRACE("failing at " + std::to_string(bad) + ", " + std::to_string(workers) +
                   " workers");
      FailingSource source(capture, bad, true, true);
      SectorStore store;
      read_capture_in_parallel(
          source, store,
          {.chunk_size = LineReader::LARGEST_READ + 4096, .workers = workers, .appliers = 2});
      EXPECT_TRUE(same_bytes(expected, describe_store(store)));
    }
  }
}

// A part that keeps failing fails the reading with the "Cannot read file"
// message; the store is whole and holds the blocks before the failure, but
// not the display being read, in parallel as in the plain reader (which
// reads a pipe).
TEST(ParallelReaderTest, AReadThatKeepsFailingFailsTheReadingAfterTheBlocksBeforeIt) {
  std::string capture = many_blocks(1200);
  for (std::uint64_t bad : {200000, 200001}) {
    std::string expected = read_plainly_until(capture, bad);
    for (bool sized : {true, false}) {
      for (std::size_t chunk : {20000, 65536}) {
        if (!sized && chunk != 20000) continue;
        SCOPED_TRACE(std::string(sized ? "in parallel" : "plainly") + ", chunks of " +
                     std::to_string(chunk) + ", failing at " + std::to_string(bad));
        FailingSource source(capture, bad, false, sized);
        SectorStore store;
        try {
          if (sized) {
            read_capture_in_parallel(source, store,
                                     {.chunk_size = chunk, .workers = 3, .appliers = 2});
          } else {
            read_capture(source, store);
          }
          ADD_FAILURE() << "the reading went past a failing read";
        } catch (const CaptureError& error) {
          EXPECT_EQ(std::string(error.what()), "\n\nError - Cannot read file \"bad.cap\"!\n\n");
        }
        EXPECT_TRUE(verify_store(store));
        EXPECT_TRUE(same_bytes(expected, describe_store(store)));
      }
    }
  }
}

// A chunk whose operations outgrow the room its parse has (displays of
// twenty empty ship lines take more room as operations than as bytes) is
// parsed as far as the room goes; the calling thread reads the rest itself.
TEST(ParallelReaderTest, AChunkWhoseOperationsOutgrowItsBatchGivesThePlainReadersStore) {
  std::string capture;
  for (int i = 1; capture.size() < (std::size_t{1} << 20); ++i) {
    capture += "Sector: " + std::to_string(i % 5000 + 1) + "\nOther Ships:\n" +
               std::string(20, '\n') + "Warps lead to: " + std::to_string(i % 4999 + 2) + "\n\n";
  }
  std::string expected = read_plainly(capture);
  for (std::size_t chunk : {4096, 65536}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    EXPECT_TRUE(same_bytes(expected, read_with(capture, {.chunk_size = chunk, .workers = 2})));
  }
}

// Shift-out and shift-in are removed wherever they stand, a chunk's edge
// included: between a CR and its LF, inside a keyword, behind a colour reset.
TEST(ParallelReaderTest, ShiftsAtAChunksEdgeChangeNothing) {
  std::string plain = many_blocks(60);
  std::string expected = read_plainly(plain);
  for (std::size_t chunk : {97, 512, 4096}) {
    std::string shifted;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Right before and after every chunk's edge, and now and then.
      if ((shifted.size() + 1) % chunk <= 1 || i % 37 == 0) {
        shifted += i % 2 == 0 ? "\x0F" : "\x1B[m\x0E";
      }
      shifted += plain[i];
    }
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    EXPECT_TRUE(same_bytes(expected, read_with(shifted, {.chunk_size = chunk, .workers = 3})));
  }
}

}  // namespace
