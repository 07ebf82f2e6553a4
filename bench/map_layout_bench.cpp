// The spreading of a large map's circles (spread_circles) on N centres as
// sfdp leaves them, crowded, N up to a full universe, with its complexity
// over N: it must come out near O(N log N), also when a few centres lie far
// from the crowd (the pieces of a map set out in rows), which once made the
// cells of its grid so large that a pass compared most pairs of the crowd.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "map_layout.h"

namespace {

// `count` centres at random in a square of a point's room each: crowded, as
// sfdp places a large map before it is spread. With `far`, about one in a
// thousand more (70 for a full universe) in rows far out, a hundred times
// the crowd's width away.
std::vector<MapPoint> crowd(std::size_t count, bool far) {
  std::vector<MapPoint> centres;
  double side = std::sqrt(static_cast<double>(count));
  std::uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (std::size_t i = 0; i < count; ++i) centres.push_back({next() * side, next() * side});
  if (far) {
    for (std::size_t i = 0; i < count / 1000 + 4; ++i) {
      centres.push_back(
          {100 * side + static_cast<double>(i % 9) * side, static_cast<double>(i / 9) * side});
    }
  }
  return centres;
}

void spread(benchmark::State& state, bool far) {
  const std::vector<MapPoint> placed = crowd(static_cast<std::size_t>(state.range(0)), far);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MapPoint> centres = placed;
    state.ResumeTiming();
    spread_circles(centres, SECTOR_SPACING);
    benchmark::DoNotOptimize(centres.data());
  }
  state.SetComplexityN(state.range(0));
}

void BM_SpreadCircles(benchmark::State& state) { spread(state, false); }
void BM_SpreadCirclesWithPiecesFarOut(benchmark::State& state) { spread(state, true); }

BENCHMARK(BM_SpreadCircles)
    ->RangeMultiplier(2)
    ->Range(4096, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SpreadCirclesWithPiecesFarOut)
    ->RangeMultiplier(2)
    ->Range(4096, 65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
