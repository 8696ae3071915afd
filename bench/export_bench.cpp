// Writing placed readings to a GeoPackage: features per second on 1.2 million readings (100,000
// samples of twelve sensors), WGS 84 and projected, and a GeoTIFF of a large grid.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "export/GeoPackageWriter.h"
#include "export/GeoTiffWriter.h"
#include "geo/Projection.h"

namespace {

using namespace zelvane;

// With twelve sensors per sample, one pass places 1.2 million readings.
constexpr int kSamples = 100000;

// Joins the name to the system's temporary directory; callers delete the file themselves.
std::string ScratchPath(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Twelve sensors every 0.5 m along one line at 55.5 N 37.2 E, as the GPS arrangement hands
// them on; the encoder arrangement after it.
void WriteReadings(GeoPackageWriter& writer) {
  // The start record and the three-component readings below have to describe the same variant.
  const ConverterVariant v = ConverterVariant::ThreeComponent;
  writer.SetLog("bench.csv", 3);
  PlacementStart start;
  start.variant = v;
  start.mode = ArrangeMode::Gps;
  start.capacity = kSamples * kSensorCount;
  writer.Begin(start);
  PlacedReading r;
  r.componentCount = 3;
  for (int i = 0; i < kSamples; ++i) {
    for (int k = 0; k < kSensorCount; ++k) {
      r.row = i + 3;
      r.sensor = k;
      // Each sensor sits 0.25 m further east, taking 63000 m to a degree of longitude at this
      // latitude; the last sample reaches about 37.99 E, still inside UTM zone 37N.
      r.longitude = 37.2 + 0.5 * i / 63000.0 + 0.25 * k / 63000.0;
      r.latitude = 55.5 + 0.5 * i / 111000.0;
      // Periods 97 and 13 share no factor, so a sensor's triple repeats only after 1261 samples.
      r.values = {48000 + i % 97, -1200 + k, 300 - i % 13};
      writer.Place(r);
    }
  }
  // Matches the number of Place calls above.
  writer.Finish(ArrangeOutcome{static_cast<std::size_t>(kSamples) * kSensorCount, {}});
}

void BM_GeoPackage(benchmark::State& state) {
  const bool projected = state.range(0) != 0;
  const std::string path = ScratchPath("zelvane-bench.gpkg");
  // Opening the writer and committing are timed too, so the rate covers producing the whole file.
  for (auto _ : state) {
    GeoPackageSettings settings;
    settings.surveyName = "bench.csv";
    if (projected) {
      settings.projectedEpsg = 32637;
      settings.projectGpsLayer = true;
    }
    GeoPackageWriter writer(path, settings);
    WriteReadings(writer);
    writer.Commit();
  }
  std::remove(path.c_str());
  // Three iterations count 3.6 million features, which the library divides by the measured time.
  state.counters["features/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kSamples * kSensorCount,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeoPackage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeoTiff(benchmark::State& state) {
  Grid grid;
  grid.cellM = 0.25;
  grid.columns = 4000;
  grid.rows = 3000;
  grid.mean.resize(grid.columns * grid.rows);
  // The 4000 repeats grid.columns: values climb from 48000 to 48039.99, then restart, so change
  // both together.
  for (std::size_t i = 0; i < grid.mean.size(); ++i)
    grid.mean[i] = 48000.0f + static_cast<float>(i % 4000) * 0.01f;
  // Built before the loop to keep the projection lookup out of the timing.
  const std::string wkt = Projection(32637).Wkt();
  const std::string path = ScratchPath("zelvane-bench.tif");
  for (auto _ : state) WriteGeoTiff(path, grid, GeoTiffSettings{wkt, "Hz,nT", {}, {}});
  std::remove(path.c_str());
}
BENCHMARK(BM_GeoTiff)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
