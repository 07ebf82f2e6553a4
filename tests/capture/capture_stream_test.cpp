#include "capture/capture_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes_diff.h"
#include "support/store_helpers.h"

namespace {

// Reads `capture` from its first line to the end indicator and describes
// each read as "line|" with the bytes made visible, "eof" after a read that
// set the indicator, and "none" for a read that yielded nothing.
std::vector<std::string> read_to_end(CaptureStream& capture) {
  std::vector<std::string> reads;
  LineBuffer line;
  while (!capture.eof()) {
    bool got = capture.read_line(line);
    std::string read = got ? visible(line.text()) : "none";
    if (capture.eof()) read += " eof";
    reads.push_back(read);
  }
  return reads;
}

// The same for a capture held in memory.
std::vector<std::string> reads_of(std::string_view bytes) {
  CaptureStream capture(bytes);
  return read_to_end(capture);
}

}  // namespace

TEST(CaptureStreamTest, TranslatesLineEndsAndEndsAtTheFirstCtrlZ) {
  using Reads = std::vector<std::string>;
  struct Case {
    std::string_view bytes;
    Reads reads;
  } cases[] = {
      {"", {"none eof"}},
      {"a\r\nb\r\n", {"a\\n", "b\\n", "none eof"}},
      {"a\nb", {"a\\n", "b eof"}},
      {"a\r\r\nb", {"a\\r\\n", "b eof"}},
      {"a\r", {"a\\r eof"}},
      {"a\rb\n", {"a\\rb\\n", "none eof"}},
      {"\x1A"
       "Sector: 1\n",
       {"none eof"}},
      {"ab\x1A"
       "cd\n",
       {"ab eof"}},
      {"ab\n\x1A", {"ab\\n", "none eof"}},
      {"a\r\x1A", {"a\\r eof"}},
      {"\n\n", {"\\n", "\\n", "none eof"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reads_of(c.bytes), c.reads) << visible(c.bytes);
  }
}

// The reader scans ordinary bytes sixteen or eight at a time; a byte that
// needs a decision must be found at every place in a word and behind every
// run length, whether the line is handed out in place or copied.
TEST(CaptureStreamTest, EveryKindOfByteIsSeenWhereverItStands) {
  struct Kind {
    char byte;
    const char* after;  // what the reads show behind the run of x
  } kinds[] = {
      {'\n', "\\n|yz\\n|none eof"}, {'\r', "\\ryz\\n|none eof"}, {'\x1A', " eof"},
      {'\0', "|none eof"},          {'\f', "^Lyz\\n|none eof"},
  };
  for (const Kind& kind : kinds) {
    for (std::size_t run = 0; run < 40; ++run) {
      std::string bytes = std::string(run, 'x') + kind.byte + "yz\r\n";
      std::string joined;
      for (const std::string& read : reads_of(bytes)) joined += read + "|";
      joined.pop_back();
      std::string expected = std::string(run, 'x') + kind.after;
      if (kind.byte == '\x1A' && run == 0) expected = "none eof";
      EXPECT_EQ(joined, expected) << "run " << run << " " << visible(std::string(1, kind.byte));
    }
  }
}

TEST(CaptureStreamTest, NulEndsTheTextButTheRestOfTheLineIsStillRead) {
  EXPECT_EQ(reads_of(std::string_view("Port: A\0junk\nB\n", 15)),
            (std::vector<std::string>{"Port: A", "B\\n", "none eof"}));
}

TEST(CaptureStreamTest, LongLinesArriveInPiecesOf511Bytes) {
  std::string long_line(600, 'x');
  auto reads = reads_of(long_line + "\n");
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], std::string(511, 'x'));
  EXPECT_EQ(reads[1], std::string(89, 'x') + "\\n");
  EXPECT_EQ(reads[2], "none eof");

  // A full piece that takes the last byte sets the indicator itself.
  reads = reads_of(std::string(511, 'y'));
  EXPECT_EQ(reads, (std::vector<std::string>{std::string(511, 'y') + " eof"}));

  // 511 bytes and a plain line feed: a full piece, then the line feed alone.
  reads = reads_of(std::string(511, 'v') + "\n");
  EXPECT_EQ(reads, (std::vector<std::string>{std::string(511, 'v'), "\\n", "none eof"}));

  // 510 bytes and a line feed fit one read; CR LF counts as one byte.
  reads = reads_of(std::string(510, 'z') + "\r\n");
  EXPECT_EQ(reads, (std::vector<std::string>{std::string(510, 'z') + "\\n", "none eof"}));
  reads = reads_of(std::string(510, 'z') + "\n" + std::string(511, 'w') + "\r\n");
  EXPECT_EQ(reads, (std::vector<std::string>{std::string(510, 'z') + "\\n", std::string(511, 'w'),
                                             "\\n", "none eof"}));

  // Bytes behind a NUL count toward the 511.
  std::string with_nul = "ab" + std::string(1, '\0') + std::string(600, 'q') + "\n";
  reads = reads_of(with_nul);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0], "ab");
  EXPECT_EQ(reads[1], std::string(600 - 508, 'q') + "\\n");
}

TEST(CaptureStreamTest, FileReadsMatchMemoryReadsAcrossBlockBoundaries) {
  // CR LF pairs, runs of ordinary bytes of every length up to beyond a piece
  // and a 0x1A placed around the reader's block size.
  std::string bytes;
  while (bytes.size() < 600 * 1024) {
    bytes += "Sector: 12\r\nPort: A\rB\r\n\r";
    bytes += std::string(bytes.size() % 701, 'w') + "\r\n";
  }
  bytes += "\r\nlast\x1Agone";
  TempDir dir;
  write_file(dir.path("capture"), bytes);
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead" : "read on demand");
    CaptureStream from_file = CaptureStream::open_file(dir.path("capture"));
    if (ahead) from_file.start_read_ahead();
    CaptureStream from_memory(bytes);
    LineBuffer a, b;
    std::size_t lines = 0;
    while (!from_memory.eof()) {
      bool got_a = from_file.read_line(a);
      bool got_b = from_memory.read_line(b);
      ASSERT_EQ(got_a, got_b) << "read " << lines;
      if (got_a) {
        ASSERT_EQ(a.text(), b.text()) << "read " << lines;
      }
      ASSERT_EQ(from_file.eof(), from_memory.eof()) << "read " << lines;
      ++lines;
    }
    EXPECT_EQ(visible(b.text()), "last");
  }
}

TEST(CaptureStreamTest, OpenFailuresNameThePathAsGiven) {
  TempDir dir;
  for (const std::string& path : {dir.path("missing.cap"), dir.path("")}) {
    try {
      CaptureStream::open_file(path);
      ADD_FAILURE() << "opened " << path;
    } catch (const CaptureError& error) {
      EXPECT_EQ(std::string(error.what()), "\n\nError - Cannot open file \"" + path + "\"!\n\n");
    }
  }
}

TEST(CaptureStreamTest, AnEndMarkEarlyInALargeFileEndsTheReading) {
  // The file goes on for many blocks behind the mark: the lines end at the
  // mark, and closing the stream stops its reading ahead, which by then waits
  // for room in a full ring.
  TempDir dir;
  write_file(dir.path("capture"), "Sector: 1\r\nWarps lead to: 2\x1A" + std::string(4 << 20, 'x'));
  for (int round = 0; round < 20; ++round) {
    CaptureStream capture = CaptureStream::open_file(dir.path("capture"));
    capture.start_read_ahead();
    EXPECT_EQ(read_to_end(capture),
              (std::vector<std::string>{"Sector: 1\\n", "Warps lead to: 2 eof"}));
  }
}

TEST(CaptureStreamTest, APipeIsReadAsAFileIs) {
  // A pipe is read on demand even when reading ahead is asked for, where a
  // regular file is read ahead: the lines are the same.
  std::string bytes;
  while (bytes.size() < 300 * 1024)
    bytes += "Sector: 7\r\nPort: Relay " + std::to_string(bytes.size()) + "\r\n";
  TempDir dir;
  write_file(dir.path("capture"), bytes);
  std::string fifo = dir.path("live.cap");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  });
  CaptureStream from_pipe = CaptureStream::open_file(fifo);
  from_pipe.start_read_ahead();
  std::vector<std::string> piped = read_to_end(from_pipe);
  writer.join();
  CaptureStream from_file = CaptureStream::open_file(dir.path("capture"));
  from_file.start_read_ahead();
  EXPECT_EQ(piped, read_to_end(from_file));
  EXPECT_EQ(piped.back(), "none eof");
}
