// The capture reader's hot paths: the line reader alone, from memory and from
// a file, and the whole scan (reader, display parser and store) of displays
// that replace records of all 65535 sectors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "capture/byte_source.h"
#include "capture/capture_reader.h"
#include "capture/capture_stream.h"
#include "capture/segment_scan.h"
#include "capture_gen.h"
#include "store/sector_store.h"

namespace {

// About 29 MB: large against every cache, small enough to build quickly.
const std::string& capture() {
  static const std::string text = capture_text({.seed = 7, .sectors = 65535, .displays = 100000});
  return text;
}

std::size_t count_lines(CaptureStream& stream) {
  LineBuffer line;
  std::size_t lines = 0;
  while (!stream.eof()) {
    if (stream.read_line(line)) ++lines;
  }
  return lines;
}

// The stream takes a copy of the bytes, which counts in the time: it is what
// a run from memory pays.
void BM_ReadLinesFromMemory(benchmark::State& state) {
  const std::string& text = capture();
  for (auto _ : state) {
    CaptureStream stream(text);
    benchmark::DoNotOptimize(count_lines(stream));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadLinesFromMemory)->Unit(benchmark::kMillisecond);

void BM_ReadLinesFromFile(benchmark::State& state) {
  const std::string& text = capture();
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
    CaptureStream stream = CaptureStream::open_file(path.string());
    benchmark::DoNotOptimize(count_lines(stream));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadLinesFromFile)->Unit(benchmark::kMillisecond);

// Reader, display parser and store together, on displays that replace the
// records of a store that already holds all 65535 sectors: the state of a
// long capture after its first pass over the universe. `scan` reads the
// displays of the rest into the store.
template <class Scan>
void scan_replacing_displays(benchmark::State& state, Scan scan) {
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
  for (auto _ : state) {
    state.PauseTiming();
    free_all_sectors();
    scan_capture_bytes(first_pass);
    state.ResumeTiming();
    scan(rest);
    benchmark::DoNotOptimize(sector_tail);
  }
  free_all_sectors();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rest.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * replacing));
}

// As a stream: one thread parses, the calling thread applies.
void BM_ScanReplacingDisplays(benchmark::State& state) {
  scan_replacing_displays(state, [](std::string_view bytes) { scan_capture_bytes(bytes); });
}
BENCHMARK(BM_ScanReplacingDisplays)->Unit(benchmark::kMillisecond);

// In 1 MiB segments parsed by `range(0)` workers, as a large file is read.
void BM_ScanReplacingDisplaysInSegments(benchmark::State& state) {
  auto workers = static_cast<std::size_t>(state.range(0));
  scan_replacing_displays(state, [workers](std::string_view bytes) {
    MemorySource source(bytes);
    scan_capture_segments(source, 1 << 20, workers);
  });
}
BENCHMARK(BM_ScanReplacingDisplaysInSegments)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
