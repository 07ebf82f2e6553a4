// The line reader's translation of bytes into lines, whatever pieces the
// bytes come in, and the reading of capture files as a whole.
#include "line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/capture_reader.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

using Reads = std::vector<std::string>;

// A source that gives `bytes` in pieces of the sizes in `sizes`, taken in
// turn, as a pipe gives what it has at hand, and then ends the data or fails
// (is cut). Its bytes stand at capture offset `start`.
class PieceSource final : public ByteSource {
 public:
  enum class Ending { END, CUT };

  PieceSource(std::string_view bytes, std::vector<std::size_t> sizes, Ending ending = Ending::END,
              std::uint64_t start = 0)
      : ByteSource("pieces"),
        bytes_(bytes),
        sizes_(std::move(sizes)),
        ending_(ending),
        start_(start) {}

  std::optional<std::uint64_t> size() const override { return std::nullopt; }

  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) override {
    EXPECT_EQ(offset, start_ + at_) << "a source without a size is read in order";
    // Whatever the reader had in its room is written over.
    std::fill(to.begin(), to.end(), '~');
    if (at_ == bytes_.size()) {
      if (ending_ == Ending::CUT) return std::nullopt;
      return 0;
    }
    std::size_t size = std::min({sizes_[turn_++ % sizes_.size()], bytes_.size() - at_, to.size()});
    std::copy_n(bytes_.data() + at_, size, to.data());
    at_ += size;
    return size;
  }

 private:
  std::string_view bytes_;
  std::vector<std::size_t> sizes_;
  Ending ending_;
  std::uint64_t start_;
  std::size_t at_ = 0;
  std::size_t turn_ = 0;
};

// Reads from `in`, which reads `bytes` from capture offset `start` on,
// up to the end indicator, and describes each read: its text with the bytes
// made visible; then "\n" when the bytes the read took (as position() tells)
// end in a line feed, which the text itself leaves out; then " eof" when the
// read set the indicator. A read that yields nothing is "none", or "cut" when
// the reader was cut.
Reads read_to_end(LineReader& in, std::string_view bytes, std::uint64_t start = 0) {
  Reads reads;
  LineBuffer line;
  while (!in.eof()) {
    std::uint64_t before = in.position();
    bool got = in.read_line(line);
    std::uint64_t after = in.position();
    std::string read;
    if (!got) {
      read = in.cut() ? "cut" : "none";
    } else {
      read = visible(line.text());
      if (after < before || after < start || after - start > bytes.size()) {
        read += " position " + std::to_string(after) + " after " + std::to_string(before);
      } else if (after > before && bytes[after - start - 1] == '\n') {
        read += "\\n";
      }
    }
    if (in.eof()) read += " eof";
    reads.push_back(read);
    if (reads.size() > bytes.size() + 2) {
      ADD_FAILURE() << "the reader never reaches the end";
      break;
    }
  }
  return reads;
}

// The reads of `bytes` held whole in memory.
Reads reads_of(std::string_view bytes) {
  LineReader in(bytes, 0, false);
  return read_to_end(in, bytes);
}

// The reads of `bytes` from a source that gives them in pieces.
Reads reads_in_pieces(std::string_view bytes, const std::vector<std::size_t>& sizes,
                      PieceSource::Ending ending = PieceSource::Ending::END) {
  PieceSource source(bytes, sizes, ending);
  LineReader in(source);
  return read_to_end(in, bytes);
}

std::string sizes_name(const std::vector<std::size_t>& sizes) {
  std::string name = "pieces of";
  for (std::size_t size : sizes) name += " " + std::to_string(size);
  return name;
}

const std::vector<std::vector<std::size_t>> PIECE_SIZES = {
    {1}, {2}, {3}, {7}, {511}, {512}, {1, 2, 3, 7, 511, 512},
};

TEST(LineReaderTest, TranslatesLineEndsAndEndsAtTheFirst0x1A) {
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
TEST(LineReaderTest, EveryKindOfByteIsSeenWhereverItStands) {
  struct Kind {
    char byte;
    const char* after;  // what the reads show behind the run of x
  } kinds[] = {
      {'\n', "\\n|yz\\n|none eof"}, {'\r', "\\ryz\\n|none eof"}, {'\x1A', " eof"},
      {'\0', "\\n|none eof"},       {'\f', "^Lyz\\n|none eof"},  {'\x0E', "yz\\n|none eof"},
      {'\x0F', "yz\\n|none eof"},
  };
  for (const Kind& kind : kinds) {
    for (std::size_t run = 0; run <= 40; ++run) {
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

TEST(LineReaderTest, NulEndsTheTextButTheRestOfTheLineIsStillRead) {
  EXPECT_EQ(reads_of(std::string_view("Port: A\0junk\nB\n", 15)),
            (Reads{"Port: A\\n", "B\\n", "none eof"}));
  // The first NUL ends the text; a second changes nothing.
  EXPECT_EQ(reads_of(std::string_view("Port: A\0junk\0more\nB\n", 20)),
            (Reads{"Port: A\\n", "B\\n", "none eof"}));
}

TEST(LineReaderTest, LongLinesArriveInPiecesOf511Bytes) {
  std::string long_line(600, 'x');
  EXPECT_EQ(reads_of(long_line + "\n"),
            (Reads{std::string(511, 'x'), std::string(89, 'x') + "\\n", "none eof"}));

  // A full piece that takes the last byte sets the indicator itself.
  EXPECT_EQ(reads_of(std::string(511, 'y')), (Reads{std::string(511, 'y') + " eof"}));

  // 511 bytes and a plain line feed: a full piece, then the line feed alone.
  EXPECT_EQ(reads_of(std::string(511, 'v') + "\n"),
            (Reads{std::string(511, 'v'), "\\n", "none eof"}));

  // 510 bytes and a line feed fit one read; CR LF counts as one byte.
  EXPECT_EQ(reads_of(std::string(510, 'z') + "\r\n"),
            (Reads{std::string(510, 'z') + "\\n", "none eof"}));
  EXPECT_EQ(reads_of(std::string(510, 'z') + "\n" + std::string(511, 'w') + "\r\n"),
            (Reads{std::string(510, 'z') + "\\n", std::string(511, 'w'), "\\n", "none eof"}));

  // Bytes behind a NUL count toward the 511.
  std::string with_nul = "ab" + std::string(1, '\0') + std::string(600, 'q') + "\n";
  EXPECT_EQ(reads_of(with_nul), (Reads{"ab", std::string(600 - 508, 'q') + "\\n", "none eof"}));
}

// The captures whose reads must not depend on how the feed cuts them.
struct Capture {
  std::string name;
  std::string bytes;
};

std::vector<Capture> captures_to_split() {
  std::vector<Capture> captures = {
      {"empty", ""},
      {"CR LF lines", "Sector: 12\r\nPort: A\r\nWarps lead to: 1, 2\r\n\r\n"},
      {"lone CRs, CR CR LF and a CR at the end", "a\rb\r\r\nc\r\n\r\rd\r"},
      {"form feeds", "\fSector: 5\r\n\f\f\r\nx\fy\n"},
      {"a NUL in short and long lines",
       std::string("Port: A\0junk\r\nB\0\r\nab\0", 22) + std::string(600, 'q') + "\r\nend\n"},
      {"lines about 511 bytes long",
       std::string(509, 'a') + "\r\n" + std::string(510, 'b') + "\r\n" + std::string(511, 'c') +
           "\r\n" + std::string(512, 'd') + "\n" + std::string(510, 'e') + "\r\r\n" +
           std::string(1100, 'f') + "\r\n" + std::string(511, 'g')},
      {"a 0x1A behind a CR", "a\r\nb\r\x1A\nc\r\n"},
      {"a 0x1A in a long line", std::string(700, 'h') + "\x1A" + std::string(700, 'i') + "\n"},
      {"a 0x1A at a line start", "a\r\n\x1A\r\nb\r\n"},
      {"a last line without a line end", "a\r\nlast"},
  };
  // CR LF pairs and runs of ordinary bytes of every length up to beyond a
  // piece, ended by a 0x1A.
  std::string mixed;
  while (mixed.size() < 8 * 1024) {
    mixed += "Sector: 12\r\nPort: A\rB\r\n\r";
    mixed += std::string(mixed.size() % 701, 'w') + "\r\n";
  }
  captures.push_back({"runs of every length", mixed + "\r\nlast\x1Agone"});
  for (char byte : {'\n', '\r', '\x1A', '\0', '\f', '\x0E', '\x0F'}) {
    std::string bytes;
    for (std::size_t run = 0; run <= 40; ++run) bytes += std::string(run, 'x') + byte + "yz\r\n";
    captures.push_back({"behind runs: " + visible(std::string(1, byte)), bytes});
  }
  return captures;
}

TEST(LineReaderTest, PiecesReadAsOnePieceDoes) {
  for (const Capture& capture : captures_to_split()) {
    Reads whole = reads_of(capture.bytes);
    for (const std::vector<std::size_t>& sizes : PIECE_SIZES) {
      EXPECT_EQ(reads_in_pieces(capture.bytes, sizes), whole)
          << capture.name << ", " << sizes_name(sizes);
    }
  }
}

// A reader is cut where the bytes it was given end short of the data's end
// (a chunk of a capture), or where reading its source fails. The reader must
// not take what it has for a last line then.
TEST(LineReaderTest, ACutReaderEndsTheReadingWithACut) {
  struct Case {
    const char* name;
    std::string bytes;
    Reads reads;
  } cases[] = {
      {"at a line start", "a\r\nb\n", {"a\\n", "b\\n", "cut eof"}},
      {"before any byte", "", {"cut eof"}},
      {"in the middle of a line", "Sector: 1\nPort: A", {"Sector: 1\\n", "cut eof"}},
      {"right after a CR", "a\nb\r", {"a\\n", "cut eof"}},
      {"right after a full 511-byte piece", std::string(511, 'x'), {"cut eof"}},
      {"right after a full piece behind a line",
       "a\n" + std::string(511, 'x'),
       {"a\\n", "cut eof"}},
      {"in the second piece of a long line",
       std::string(600, 'x'),
       {std::string(511, 'x'), "cut eof"}},
      // Nothing behind the first 0x1A is ever needed, the cut included.
      {"behind a 0x1A", "a\n\x1A", {"a\\n", "none eof"}},
      {"behind a 0x1A in a line",
       "ab\x1A"
       "cd",
       {"ab eof"}},
  };
  for (const Case& c : cases) {
    LineReader in(c.bytes, 0, true);
    EXPECT_EQ(read_to_end(in, c.bytes), c.reads) << c.name;
    // A read after the end gives nothing, and a cut reader stays cut.
    LineBuffer line;
    EXPECT_FALSE(in.read_line(line)) << c.name;
    EXPECT_TRUE(in.eof()) << c.name;
    EXPECT_EQ(in.cut(), c.reads.back() == "cut eof") << c.name;
    for (const std::vector<std::size_t>& sizes : PIECE_SIZES) {
      EXPECT_EQ(reads_in_pieces(c.bytes, sizes, PieceSource::Ending::CUT), c.reads)
          << c.name << ", " << sizes_name(sizes);
    }
  }
}

// position() is where the next read begins in the capture: the parallel
// reading stops and starts readers at such places.
TEST(LineReaderTest, PositionIsTheCaptureOffsetOfTheNextByte) {
  std::string bytes = "Sector: 1\r\nPort: A\n\n" + std::string(600, 'x') + "\r\nlast";
  // CR LF is two bytes of the capture though one of the line.
  std::vector<std::uint64_t> expected = {11, 19, 20, 531, 622, 626};
  for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{5} << 32}) {
    for (bool pieces : {false, true}) {
      PieceSource split(bytes, {7}, PieceSource::Ending::END, start);
      std::vector<char> room(LINE_BUFFER_SIZE);
      std::optional<LineReader> in;
      if (pieces) {
        in.emplace(split, start, std::span<char>(room), LINE_BUFFER_SIZE);
      } else {
        in.emplace(bytes, start, false);
      }
      EXPECT_EQ(in->position(), start);
      std::vector<std::uint64_t> positions;
      LineBuffer line;
      while (in->read_line(line)) positions.push_back(in->position() - start);
      EXPECT_EQ(positions, expected) << "start " << start << (pieces ? ", pieces of 7" : "");
    }
  }

  // The first 0x1A stays unread: the position stands on it.
  LineReader in(
      "ab\r\n\x1A"
      "cd\n",
      40, false);
  LineBuffer line;
  ASSERT_TRUE(in.read_line(line));
  EXPECT_EQ(in.position(), 44u);
  EXPECT_FALSE(in.read_line(line));
  EXPECT_EQ(in.position(), 44u);
  EXPECT_FALSE(in.read_line(line));
  EXPECT_EQ(in.position(), 44u);
}

// A capture of many different displays and of junk lines of every length,
// with CR LF pairs and lone CRs, spread over several chunks of the reading,
// an end mark near its end.
std::string large_capture() {
  std::string bytes;
  for (int i = 0; bytes.size() < 600 * 1024; ++i) {
    bytes += "Sector: " + std::to_string(i % 4000 + 1) + "\r\nPort: A\rB " + std::to_string(i) +
             "\r\nWarps lead to: " + std::to_string(i * 7 % 4000 + 1) + ", " +
             std::to_string(i % 3999 + 2) + "\r\n\r";
    bytes += std::string(bytes.size() % 701, 'w') + "\r\n";
  }
  return bytes + "Sector: 9999\r\nPort: last\x1Agone\r\nPort: never\r\n";
}

// A terminal's escape sequences are removed before every other rule: they
// are no data, count toward nothing, and a byte outside a sequence's ranges
// ends it and is read as usual. E stands for ESC (0x1B).
TEST(LineReaderTest, TerminalEscapeSequencesAreRemovedBeforeEveryOtherRule) {
  struct Case {
    const char* name;
    std::string bytes;  // E is ESC
    Reads reads;
  } cases[] = {
      {"colours around words and numbers",
       "E[1;36mSector: E[1;33m214E[0m\n",
       {"Sector: 214\\n", "none eof"}},
      {"a control sequence cut by a line feed", "E[1;3\nx\n", {"\\n", "x\\n", "none eof"}},
      {"a control sequence cut by another byte",
       "a E[\x01"
       "b\n",
       {"a \\x01b\\n", "none eof"}},
      {"a control sequence cut by the end", "abE[12;", {"ab eof"}},
      {"a window title", "E]0;korvaxen ~ game\atext\n", {"text\\n", "none eof"}},
      {"a window title cut by a line feed", "E]0;ti\ntext\n", {"\\n", "text\\n", "none eof"}},
      {"a window title ended by ESC \\", "E]0;tE\\x\n", {"x\\n", "none eof"}},
      {"a character set", "E(Bx\n", {"x\\n", "none eof"}},
      {"a character set of several bytes", "E$ (xy\n", {"y\\n", "none eof"}},
      {"a character set cut short", "E(\nx", {"\\n", "x eof"}},
      {"two-byte escapes", "E7aE8EMbE\\\n", {"ab\\n", "none eof"}},
      {"a control sequence ended by ~", "aE[2~b\n", {"ab\\n", "none eof"}},
      {"a lone ESC",
       "a\x1B\x01"
       "b\n",
       {"a\\x01b\\n", "none eof"}},
      {"ESC ESC", "EE[0mx\n", {"x\\n", "none eof"}},
      {"ESC at the end of the data", "abE", {"ab eof"}},
      {"only sequences", "E[0mE[2J", {"none eof"}},
      {"ESC between CR and LF", "a\rE[0m\nb\n", {"a\\n", "b\\n", "none eof"}},
      {"a CR before a sequence and a byte", "a\rE[0mb\n", {"a\\rb\\n", "none eof"}},
      {"a 0x1A inside a sequence ends the data",
       "aE[1\x1A"
       "b\n",
       {"a eof"}},
      {"a NUL inside a sequence",
       "aE[1" + std::string(1, '\0') + "b\nc\n",
       {"a\\n", "c\\n", "none eof"}},
      {"bytes from 0x80 on are text",
       "a\x9B"
       "1mb\xFF\n",
       {"a\\x9B1mb\\xFF\\n", "none eof"}},
      {"a sequence does not count toward the 511 bytes",
       std::string(510, 'x') + "E[1;33m" + "yz\n",
       {std::string(510, 'x') + "y", "z\\n", "none eof"}},
      {"only sequences behind a full piece: the piece is the last",
       std::string(511, 'x') + "E[0mE[K",
       {std::string(511, 'x') + " eof"}},
  };
  for (Case& c : cases) {
    std::replace(c.bytes.begin(), c.bytes.end(), 'E', '\x1B');
    // The capital E of the cases is always ESC: no case needs the letter.
    EXPECT_EQ(reads_of(c.bytes), c.reads) << c.name;
    for (const auto& sizes : PIECE_SIZES) {
      EXPECT_EQ(reads_in_pieces(c.bytes, sizes), c.reads) << c.name << ", " << sizes_name(sizes);
    }
  }
}

// Every form of sequence, cut short at every byte: what was read of it is
// removed, and the byte that cut it (a line feed, a byte outside its ranges)
// or the end of the data follows as usual.
TEST(LineReaderTest, ASequenceCutShortAtAnyByteIsRemovedUpToThere) {
  const std::string forms[] = {"\x1B[1;36m", "\x1B[2~", "\x1B]0;game\a", "\x1B$ (B",
                               "\x1B"
                               "7"};
  for (const std::string& form : forms) {
    for (std::size_t length = 1; length < form.size(); ++length) {
      std::string cut = form.substr(0, length);
      EXPECT_EQ(reads_of(cut + "\nx\n"), (Reads{"\\n", "x\\n", "none eof"})) << visible(cut);
      EXPECT_EQ(reads_of("a" + cut +
                         "\x01"
                         "b\n"),
                (Reads{"a\\x01b\\n", "none eof"}))
          << visible(cut);
      EXPECT_EQ(reads_of("a" + cut), (Reads{"a eof"})) << visible(cut);
    }
    EXPECT_EQ(reads_of("a" + form + "b\n"), (Reads{"ab\\n", "none eof"})) << visible(form);
  }
}

// A sequence cut by the end of the bytes a reader was given is a cut, not an
// end of the data: the bytes behind may still complete it.
TEST(LineReaderTest, ASequenceCutByTheEndOfTheBytesIsACut) {
  for (std::string bytes : {"a\x1B", "a\x1B[1;3", "a\x1B]0;ti", "a\x1B(", "a\r\x1B[0m", "a\x0E"}) {
    LineReader in(bytes, 0, true);
    EXPECT_EQ(read_to_end(in, bytes).back(), "cut eof") << visible(bytes);
    Reads reads = reads_in_pieces(bytes, {1}, PieceSource::Ending::CUT);
    EXPECT_EQ(reads.back(), "cut eof") << visible(bytes);
  }
}

// Shift-out and shift-in (0x0E, 0x0F) switch a terminal's character set and
// show nothing, so they are removed with the escape sequences, before every
// other rule, wherever they stand: they are no data and count toward
// nothing. O stands for shift-out, I for shift-in, E for ESC.
TEST(LineReaderTest, ShiftOutAndShiftInAreRemovedBeforeEveryOtherRule) {
  struct Case {
    const char* name;
    std::string bytes;  // O is SO, I is SI, E is ESC
    Reads reads;
  } cases[] = {
      {"alone on a line", "O\nI\nOI\n", {"\\n", "\\n", "\\n", "none eof"}},
      {"only shifts", "OIOI", {"none eof"}},
      {"between CR and LF: still CR LF", "a\rI\nb\rOI\n", {"a\\n", "b\\n", "none eof"}},
      {"inside a keyword", "SecItor: 5\n", {"Sector: 5\\n", "none eof"}},
      {"inside a number", "Sector: 6I5001\n", {"Sector: 65001\\n", "none eof"}},
      {"after a colour reset", "E[mISector: 512\n", {"Sector: 512\\n", "none eof"}},
      {"cutting a control sequence", "aE[1;3Im\n", {"am\\n", "none eof"}},
      {"cutting a window title", "aE]0;tiOtle\ab\n", {"atle\\x07b\\n", "none eof"}},
      {"cutting a character set sequence", "aE(Ix\n", {"ax\\n", "none eof"}},
      {"cutting a sequence of several bytes", "aE$ Ix\n", {"ax\\n", "none eof"}},
      {"behind a lone ESC", "aEIb\n", {"ab\\n", "none eof"}},
      {"before the end mark", "abO\x1A", {"ab eof"}},
      {"they do not count toward the 511 bytes",
       std::string(510, 'x') + "OIOI" + "yz\n",
       {std::string(510, 'x') + "y", "z\\n", "none eof"}},
      {"behind a full piece, the piece is the last",
       std::string(511, 'x') + "OI",
       {std::string(511, 'x') + " eof"}},
      {"other controls stay", "a\a\bb\n", {"a\\x07\\x08b\\n", "none eof"}},
  };
  for (Case& c : cases) {
    std::replace(c.bytes.begin(), c.bytes.end(), 'O', '\x0E');
    std::replace(c.bytes.begin(), c.bytes.end(), 'I', '\x0F');
    std::replace(c.bytes.begin(), c.bytes.end(), 'E', '\x1B');
    EXPECT_EQ(reads_of(c.bytes), c.reads) << c.name;
    for (const auto& sizes : PIECE_SIZES) {
      EXPECT_EQ(reads_in_pieces(c.bytes, sizes), c.reads) << c.name << ", " << sizes_name(sizes);
    }
  }
}

TEST(CaptureFileTest, AFileReadsAsTheSameBytesInMemory) {
  std::string bytes = large_capture();
  TempDir dir;
  write_file(dir.path("capture"), bytes);
  SectorStore from_file;
  scan_capture(from_file, dir.path("capture"));
  EXPECT_TRUE(verify_store(from_file));
  std::string expected = describe_store(store_from(bytes));
  EXPECT_TRUE(expected.ends_with("\n9999 port=\"last\"\n"));
  EXPECT_TRUE(same_bytes(expected, describe_store(from_file)));
}

TEST(CaptureFileTest, OpenFailuresNameThePathAsGiven) {
  TempDir dir;
  // A missing file, no name at all, and a folder.
  for (const std::string& path : {dir.path("missing.cap"), std::string(), dir.path("")}) {
    SectorStore store;
    try {
      scan_capture(store, path);
      ADD_FAILURE() << "opened \"" << path << '"';
    } catch (const CaptureError& error) {
      EXPECT_EQ(std::string(error.what()), "\n\nError - Cannot open file \"" + path + "\"!\n\n");
    }
    EXPECT_EQ(store.size(), 0u) << path;
  }
}

TEST(CaptureFileTest, AnEndMarkEarlyInALargeFileEndsTheReading) {
  // The file goes on for many chunks behind the mark, all displays that must
  // not reach the store; the reading ends while its threads hold chunks that
  // are no longer needed, which a round may or may not show.
  std::string behind;
  while (behind.size() < (std::size_t{4} << 20)) behind += "Sector: 3\r\nPort: behind\r\n";
  TempDir dir;
  write_file(dir.path("capture"), "Sector: 1\r\nWarps lead to: 2\x1A" + behind);
  for (int round = 0; round < 20; ++round) {
    SectorStore store;
    scan_capture(store, dir.path("capture"));
    EXPECT_EQ(describe_store(store), "1 warps=[2?]\n") << "round " << round;
  }
}

#if KORVAXEN_POSIX_TESTS
TEST(CaptureFileTest, APipeIsReadAsAFileIs) {
  // A pipe has no size, so its bytes are read once, in order, where a
  // regular file's chunks are read at any place: the store is the same.
  std::string bytes;
  for (int i = 0; bytes.size() < 600 * 1024; ++i) {
    bytes += "Sector: " + std::to_string(i % 3000 + 1) + "\r\nPort: Relay " +
             std::to_string(bytes.size()) + "\r\nWarps lead to: " + std::to_string(i % 2999 + 2) +
             "\r\n\r\n";
  }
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
  SectorStore from_pipe;
  scan_capture(from_pipe, fifo);
  writer.join();
  EXPECT_TRUE(verify_store(from_pipe));
  SectorStore from_file;
  scan_capture(from_file, dir.path("capture"));
  std::string expected = describe_store(from_file);
  EXPECT_TRUE(same_bytes(expected, describe_store(from_pipe)));
  EXPECT_TRUE(same_bytes(expected, describe_store(store_from(bytes))));
  EXPECT_EQ(from_pipe.size(), 3000u);
}

// Nothing behind the first 0x1A is ever read, so a pipe whose writer goes on
// behind it (a terminal log still being written) is not waited for.
TEST(CaptureFileTest, APipeThatGoesOnBehindAnEndMarkEndsTheReadingAtOnce) {
  TempDir dir;
  std::string fifo = dir.path("live.cap");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> read = false;
  std::atomic<bool> waited_for = false;
  // The writer's last line goes into a pipe that the reading has closed.
  auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    if (out == nullptr) return;
    std::fputs("Sector: 1\r\nWarps lead to: 2\x1ASector: 3\r\n", out);
    std::fflush(out);
    // Kept open until the reading is done, or for ten seconds.
    for (int wait = 0; wait < 1000 && !read; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    waited_for = !read;
    std::fputs("Sector: 4\r\n", out);
    std::fclose(out);
  });
  SectorStore store;
  scan_capture(store, fifo);
  read = true;
  writer.join();
  std::signal(SIGPIPE, old_handler);
  EXPECT_FALSE(waited_for) << "the reading waited for the writer to close the pipe";
  EXPECT_EQ(describe_store(store), "1 warps=[2?]\n");
}
#endif

}  // namespace
