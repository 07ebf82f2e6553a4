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

// The store of a capture of `sectors` sectors, four displays for each,
// as a run reads it.
SectorStore read_store(std::uint32_t sectors) {
  std::string text = capture_text({.seed = 11, .sectors = sectors, .displays = 4ull * sectors});
  SectorStore store;
  scan_capture_bytes(store, text);
  return store;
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
  SectorStore store = read_store(static_cast<std::uint32_t>(state.range(0)));
  std::string bytes;
  {
    ReportStream counting(&bytes);
    write(store, counting);
    counting.finish();
  }
  NullFile sink;
  for (auto _ : state) {
    // The buffers the program would take for a report of this size.
    ReportStream out(sink.file, "/dev/null", bytes.size());
    write(store, out);
    out.finish();
  }
  state.SetComplexityN(static_cast<std::int64_t>(bytes.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["report_bytes"] = static_cast<double>(bytes.size());
}

void BM_WriteReport(benchmark::State& state) {
  run_writer(state, [](const SectorStore& store, ReportStream& out) {
    write_report_sections(store, out, CP437_GLYPHS);
  });
}

void BM_WriteSectorDetails(benchmark::State& state) {
  run_writer(state,
             [](const SectorStore& store, ReportStream& out) { write_sector_details(store, out); });
}

void BM_WriteWarpTree(benchmark::State& state) {
  run_writer(state, [](const SectorStore& store, ReportStream& out) {
    write_warp_tree(out, store.sector_head(), CP437_GLYPHS);
  });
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
