// The report writer on stores read from synthetic captures of growing
// universes. The warp tree's indentation grows with the depth of the walk,
// so the report grows faster than the store: its complexity is reported over
// the bytes written, which is what it must be linear in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "capture/capture_reader.h"
#include "capture_gen.h"
#include "report/report_writer.h"
#include "store/sector_store.h"

namespace {

// Reads a capture of `sectors` sectors, four displays for each, and sorts it
// as a run does.
void build_store(std::uint32_t sectors) {
  free_all_sectors();
  std::string text = capture_text({.seed = 11, .sectors = sectors, .displays = 4ull * sectors});
  scan_capture_bytes(text);
  sort_sectors();
}

struct NullFile {
  std::FILE* file = std::fopen("/dev/null", "w");
  ~NullFile() {
    if (file != nullptr) std::fclose(file);
  }
};

// `write` is one of the report's sections, or all of them.
template <class Write>
void run_writer(benchmark::State& state, Write write) {
  build_store(static_cast<std::uint32_t>(state.range(0)));
  std::string bytes;
  {
    ReportStream counting(&bytes);
    write(counting);
    counting.finish();
  }
  NullFile sink;
  for (auto _ : state) {
    ReportStream out(sink.file, "/dev/null");
    write(out);
    out.finish();
  }
  state.SetComplexityN(static_cast<std::int64_t>(bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["report_bytes"] = static_cast<double>(bytes.size());
  free_all_sectors();
}

void BM_WriteReport(benchmark::State& state) {
  run_writer(state, [](ReportStream& out) { write_report_sections(out, CP437_GLYPHS); });
}

void BM_WriteSectorDetails(benchmark::State& state) {
  run_writer(state, [](ReportStream& out) { write_sector_details(out); });
}

void BM_WriteWarpTree(benchmark::State& state) {
  run_writer(state, [](ReportStream& out) { write_warp_tree(out, sector_head, CP437_GLYPHS); });
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t n : {4096, 16384, 65535}) b->Arg(n);
}

BENCHMARK(BM_WriteReport)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_WriteSectorDetails)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WriteWarpTree)->Apply(sizes)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
