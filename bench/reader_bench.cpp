// The capture reader's hot paths: the line reader alone, the parse of a
// capture into batches on one thread, and the whole reading (plainly, or
// with the parallel reading's workers and appliers, into the store) of
// displays that replace records of all 65535 sectors, from memory and from
// a file. The parse and the file's
// reading run on the plain capture (`colour:0`) and on the same displays as
// a colour terminal logs them (`colour:1`): the rate in displays per second
// compares the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "capture_gen.h"
#include "line_reader.h"
#include "parallel/chunk_parse.h"
#include "parallel/parallel_reader.h"
#include "plain_reader.h"
#include "store/sector_store.h"

namespace {

constexpr std::uint64_t DISPLAYS = 100000;

// About 29 MB plain (46 MB coloured): large against every cache, small
// enough to build quickly.
const std::string& capture(bool colour = false) {
  static const std::string plain =
      capture_text({.seed = 7, .sectors = 65535, .displays = DISPLAYS});
  static const std::string coloured =
      capture_text({.seed = 7, .sectors = 65535, .displays = DISPLAYS, .colour = true});
  return colour ? coloured : plain;
}

// The line reader over bytes held whole in memory (as a worker reads its
// chunk, `source:0`) and over a source read into its own room (as the plain
// reader reads a file, `source:1`).
void BM_ReadLines(benchmark::State& state) {
  const std::string& text = capture();
  for (auto _ : state) {
    MemorySource source(text);
    std::optional<LineReader> in;
    if (state.range(0) != 0) {
      in.emplace(source);
    } else {
      in.emplace(text, 0, false);
    }
    LineBuffer line;
    std::size_t lines = 0;
    while (in->read_line(line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLines)->ArgName("source")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What one worker does: parse chunks of 256 KiB into batches.
void BM_ParseChunks(benchmark::State& state) {
  const std::string& text = capture(state.range(0) != 0);
  constexpr std::size_t CHUNK = std::size_t{256} << 10;
  ChunkParse parse(CHUNK);
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += CHUNK) {
      std::string_view chunk = std::string_view(text).substr(at, CHUNK);
      parse_chunk(chunk, at, at + CHUNK >= text.size(), parse);
      benchmark::DoNotOptimize(parse.batch.size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * DISPLAYS));
}
BENCHMARK(BM_ParseChunks)->ArgName("colour")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole reading of displays that replace the records of a store that
// already holds all 65535 sectors: the state of a long capture after its
// first pass over the universe: plainly (`workers:0`), or in parallel with
// `range(0)` workers and `range(1)` appliers. Only the reading is timed, not
// the store's making or freeing.
void BM_ScanReplacingDisplays(benchmark::State& state) {
  constexpr std::uint64_t replacing = 100000;
  static const std::string text =
      capture_text({.seed = 9, .sectors = 65535, .displays = 65535 + replacing});
  // The first pass over the universe ends where display 65536 begins.
  std::size_t split = 0;
  for (int display = 0; display <= 65535; ++display) {
    split = text.find("Sector: ", split + 1);
  }
  std::string_view first_pass(text.data(), split);
  std::string_view rest(text.data() + split, text.size() - split);
  ParallelSettings settings{.workers = static_cast<std::size_t>(state.range(0)),
                            .appliers = static_cast<std::size_t>(state.range(1))};
  for (auto _ : state) {
    SectorStore store;
    scan_capture_bytes(store, first_pass);
    MemorySource source(rest);
    auto start = std::chrono::steady_clock::now();
    if (settings.workers == 0) {
      read_capture(source, store);
    } else {
      read_capture_in_parallel(source, store, settings);
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    benchmark::DoNotOptimize(store.sector_tail());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rest.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * replacing));
}
BENCHMARK(BM_ScanReplacingDisplays)
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({2, 2})
    ->Args({4, 4})
    ->ArgNames({"workers", "appliers"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A whole capture file, read as the program reads it.
void BM_ScanFile(benchmark::State& state) {
  const std::string& text = capture(state.range(0) != 0);
  std::filesystem::path path = std::filesystem::temp_directory_path() / "korvaxen_reader_bench.cap";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
      state.SkipWithError("cannot write the capture file");
      if (file != nullptr) std::fclose(file);
      return;
    }
    std::fclose(file);
  }
  for (auto _ : state) {
    SectorStore store;
    scan_capture(store, path.string());
    benchmark::DoNotOptimize(store.size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * DISPLAYS));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ScanFile)
    ->ArgName("colour")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
