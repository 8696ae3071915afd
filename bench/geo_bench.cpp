// Projection of GPS readings: PROJ per reading against the tiled polynomial fitted by PROJ.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "geo/Projection.h"
#include "geo/TiledProjection.h"

namespace {

using namespace zelvane;

// Readings along survey lines: twelve sensors across a 3 m cart every 0.5 m of a 15 km
// line at 45 N 9 E, the order in which an arrangement hands them on.
std::vector<LonLat> AlongTrack(std::size_t n) {
  std::vector<LonLat> v;
  v.reserve(n);
  const double metresPerDegreeLat = 111132;
  const double metresPerDegreeLon = 78847;
  for (std::size_t i = 0; v.size() < n; ++i) {
    const double along = 0.5 * static_cast<double>(i % 30000);  // metres
    for (int k = 0; k < 12 && v.size() < n; ++k) {
      const double across = -1.5 + 0.25 * k;
      v.push_back(LonLat{9 + (along * 0.7071 + across * 0.7071) / metresPerDegreeLon,
                         45 + (along * 0.7071 - across * 0.7071) / metresPerDegreeLat});
    }
  }
  return v;
}

// Readings in no order over a 10 km square: every reading may change tile.
std::vector<LonLat> Scattered(std::size_t n) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> lon(9, 9.127), lat(45, 45.09);
  std::vector<LonLat> v(n);
  for (LonLat& p : v) p = LonLat{lon(rng), lat(rng)};
  return v;
}

template <typename Transform>
void Run(benchmark::State& state, const std::vector<LonLat>& positions, Transform&& transform) {
  std::size_t i = 0;
  for (auto _ : state) {
    const EastNorth p = transform(positions[i]);
    benchmark::DoNotOptimize(p);
    if (++i == positions.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ProjectExactAlongTrack(benchmark::State& state) {
  Projection projection(32632);
  Run(state, AlongTrack(1 << 16), [&](LonLat p) { return projection.Forward(p); });
}
BENCHMARK(BM_ProjectExactAlongTrack);

void BM_ProjectTiledAlongTrack(benchmark::State& state) {
  TiledProjection projection{Projection(32632)};
  Run(state, AlongTrack(1 << 20), [&](LonLat p) { return projection.Forward(p); });
}
BENCHMARK(BM_ProjectTiledAlongTrack);

void BM_ProjectExactScattered(benchmark::State& state) {
  Projection projection(32632);
  Run(state, Scattered(1 << 16), [&](LonLat p) { return projection.Forward(p); });
}
BENCHMARK(BM_ProjectExactScattered);

void BM_ProjectTiledScattered(benchmark::State& state) {
  TiledProjection projection{Projection(32632)};
  Run(state, Scattered(1 << 16), [&](LonLat p) { return projection.Forward(p); });
}
BENCHMARK(BM_ProjectTiledScattered);

}  // namespace

BENCHMARK_MAIN();
