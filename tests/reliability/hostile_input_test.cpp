// Hostile captures run by the real program: noise, NUL and CR floods, a line
// of 10 MB, the end-of-file mark first, a chain through every sector number,
// every sector with a full ship list, random bytes. Each run must end with
// status 0 and the report that the rules give, not merely without a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "capture/capture_reader.h"
#include "line_rules.h"
#include "reliability/report_shape.h"
#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

namespace {

constexpr std::size_t MIB = 1024 * 1024;
constexpr unsigned LAST_SECTOR = 65535;

// The whole file in one read: these reports run to 150 MB, too long to take
// byte by byte.
std::string read_large_file(const std::string& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return "";
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// The report the program writes to a file for `capture` (its line ends as
// in memory), after checking that the run ended with status 0 and printed
// nothing.
std::string program_report(const std::string& capture) {
  TempDir dir;
  write_file(dir.path("capture.cap"), capture);
  ProcessResult result = run_korvaxen_binary({dir.path("capture.cap"), dir.path("report")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  return as_text(read_large_file(dir.path("report")));
}

// The report of `capture` read in this process from memory, checked against
// the store it came from.
std::string memory_report(std::string_view capture) {
  SectorStore store;
  scan_capture_bytes(store, capture);
  EXPECT_TRUE(verify_store(store));
  std::string report = render_report(store);
  EXPECT_TRUE(report_matches_store(report, store));
  return report;
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// The bytes behind the fourth page break.
std::string_view warp_tree_of(std::string_view report) {
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) at = report.find("\f\n", at) + 2;
  return report.substr(at);
}

TEST(HostileInputTest, FloodsAndLongLinesReadAsTheirShortEquivalents) {
  std::string sample = read_file(std::string(KORVAXEN_EXAMPLES) + "/sample.cap");
  struct Case {
    const char* name;
    std::string capture;
    // A short capture that must give the same report.
    std::string equivalent;
  } cases[] = {
      {"only NUL bytes", std::string(MIB, '\0'), ""},
      {"only CR bytes", std::string(MIB, '\r'), ""},
      {"CR alone ends no line", "Sector: 5\rPort: Far\rWarps lead to: 6\r\n", "Sector: 5\n"},
      {"the end-of-file mark first", "\x1A" + sample, ""},
      {"a 10 MB line of noise",
       std::string(10 * MIB, 'x') + "\r\nSector: 9\r\nWarps lead to: 3\r\n",
       "Sector: 9\nWarps lead to: 3\n"},
      // The first piece of a long line is the display line (its port the
      // piece's bytes behind "Port: "), the next one ends the display, the
      // rest is skipped.
      {"a 10 MB port line",
       "Sector: 12\r\nPort: " + std::string(10 * MIB, 'p') + "\r\n\r\nSector: 9\r\n",
       "Sector: 12\nPort: " + std::string(LINE_BUFFER_SIZE - 1 - 6, 'p') + "\nnoise\nSector: 9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expected = memory_report(c.equivalent);
    EXPECT_TRUE(same_bytes(expected, program_report(c.capture)));
    EXPECT_TRUE(same_bytes(expected, memory_report(c.capture)));
  }
}

TEST(HostileInputTest, A10MBShipLineFillsTheTwentySlotsWithItsPieces) {
  // The pieces fill the twenty ship slots, the next piece stops the list and
  // the one after ends the display; the warp line is then a line like any.
  std::string capture =
      "Sector: 3\r\nOther Ships:\r\n" + std::string(10 * MIB, 's') + "\r\nWarps lead to: 4\r\n";
  std::string piece(LINE_BUFFER_SIZE - 1, 's');
  std::string ships;
  for (int slot = 0; slot < 20; ++slot) ships += (slot == 0 ? "\"" : " \"") + piece + "\"";
  EXPECT_EQ(store_of(capture), "3 ships=[" + ships + "]\n");
  std::string report = program_report(capture);
  EXPECT_TRUE(same_bytes(memory_report(capture), report));
  // Twenty lines in the ship list, twenty in the details, no longer ones.
  EXPECT_EQ(occurrences(report, piece + "\n"), 2u * 20u);
  EXPECT_EQ(occurrences(report, piece + "s"), 0u);
  EXPECT_NE(report.find("Warps: Dead End\n"), std::string::npos);
}

TEST(HostileInputTest, AChainThroughEverySectorIsDrawnToTheLastSector) {
  std::string capture;
  capture.reserve(LAST_SECTOR * 40);
  for (unsigned number = 1; number <= LAST_SECTOR; ++number) {
    // 65536 reads as 0, no sector: the last sector is a dead end.
    capture += "Sector: " + std::to_string(number) +
               "\r\nWarps lead to: " + std::to_string(number + 1) + "\r\n\r\n";
  }
  std::string report = program_report(capture);
  EXPECT_EQ(occurrences(report, "Warps lead to: "), LAST_SECTOR - 1);
  EXPECT_EQ(occurrences(report, "Warps: Dead End\n"), 1u);
  EXPECT_NE(report.find("\nSector: 65535\nWarps: Dead End\n"), std::string::npos);

  std::string_view tree = warp_tree_of(report);
  EXPECT_EQ(occurrences(tree, "\n"), LAST_SECTOR);
  EXPECT_TRUE(
      tree.starts_with("001\xBF\n   \xC0"
                       "002\xBF\n"));
  // Depth 15 is the last of the first band of columns; depth 16 begins the
  // next band, shown as one '*'.
  std::string band_change(1, '\n');
  band_change.append(14 * 4, ' ');
  band_change +=
      "   \xC0"
      "016\xBF\n*   \xC0"
      "017\xBF\n";
  EXPECT_NE(tree.find(band_change), std::string::npos);
  std::string last_line = std::string(65533 / 15, '*') + std::string(65533 % 15 * 4, ' ') +
                          "   \xC0"
                          "65535.\n";
  EXPECT_TRUE(tree.ends_with("\n" + last_line)) << visible(tree.substr(tree.size() - 80));
}

TEST(HostileInputTest, EverySectorWithAFullShipListIsReportedWhole) {
  std::string capture;
  capture.reserve(LAST_SECTOR * 800);
  auto ship = [](unsigned number, unsigned slot) {
    char line[64];
    int size = std::snprintf(line, sizeof line, "  Pilot %u-%u, w/ 1 ftrs, in Hull", number, slot);
    return std::string(line, static_cast<std::size_t>(size));
  };
  for (unsigned number = 1; number <= LAST_SECTOR; ++number) {
    capture += "Sector: " + std::to_string(number) + "\r\nOther Ships:\r\n";
    // The twenty-first line stops the list and is dropped.
    for (unsigned slot = 1; slot <= 21; ++slot) {
      capture += ship(number, slot);
      capture += "\r\n";
    }
    capture += "\r\n";
  }
  std::string report = program_report(capture);
  EXPECT_EQ(occurrences(report, " ...\n"), LAST_SECTOR);
  EXPECT_EQ(occurrences(report, "\nOther Ships:\n"), LAST_SECTOR);
  EXPECT_EQ(occurrences(report, ", w/ 1 ftrs, in Hull\n"), 2u * 20u * LAST_SECTOR);
  EXPECT_EQ(occurrences(report, "-21, w/"), 0u);
  EXPECT_EQ(occurrences(report, "Warps: Dead End\n"), LAST_SECTOR);
  std::string last_list = "Sector: 65535 ...\n";
  for (unsigned slot = 1; slot <= 20; ++slot) {
    last_list += ship(LAST_SECTOR, slot);
    last_list += "\n";
  }
  EXPECT_NE(report.find("\n" + last_list + "\n"), std::string::npos);
  EXPECT_EQ(warp_tree_of(report), "001.\n");
}

// Bytes from a seeded generator: pure noise, or lines built from the capture's
// own words with noise between them, long enough to cross the reader's blocks.
std::string random_capture(unsigned seed, bool words) {
  static const char* const pieces[] = {
      "Sector: ",
      "*** Scout Report ***",
      "Loading course into battle group computer.",
      "Port: ",
      "Planet: ",
      "Warps lead to: ",
      "Fighters in sector: ",
      "** WARNING! SECTOR IS MINED! **",
      "Other Ships:",
      "Warp",
      "*** End of Report ***",
      "Your scout found a SECTOR MINE in sector ",
      "Sector:",
      " - defended by ",
      " - Planet: ",
      " - Port: ",
      "It DID NOT go off!",
      "Computing return course...",
      ", ",
      "\r\n",
      "\n",
      "\r",
      "\f",
      "\x1A",
  };
  std::mt19937 random(seed);
  std::string capture;
  while (capture.size() < 2 * MIB) {
    if (!words) {
      capture += static_cast<char>(random() & 0xFF);
      continue;
    }
    switch (random() % 4) {
      case 0:
        capture += std::to_string(random() % 70000);
        break;
      case 1:
        capture += static_cast<char>(random() & 0xFF);
        break;
      default: {
        std::string_view piece = pieces[random() % std::size(pieces)];
        // A mark would end the capture at once; let one in only rarely.
        if (piece == "\x1A" && random() % 500 != 0) break;
        capture += piece;
      }
    }
  }
  return capture;
}

TEST(HostileInputTest, RandomBytesGiveTheSameReportFromAFileAndFromMemory) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    for (bool words : {false, true}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (words ? " with words" : " noise"));
      std::string capture = random_capture(seed, words);
      EXPECT_TRUE(same_bytes(memory_report(capture), program_report(capture)));
    }
  }
}

}  // namespace
