// One preview picture of a survey day's GPS map, as the converter draws it: the picture of
// the 7.7-million-cell grid (colour range, cells, decorations, unrepaired readings) and its
// PNG file.

#include <benchmark/benchmark.h>

#include <QPointF>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "SurveyDayGrid.h"
#include "render/MapRenderer.h"
#include "render/OffscreenGui.h"
#include "render/SavePng.h"

namespace {

using namespace zelvane;

const QSize kPictureSizePx(1200, 700);  // the converter's picture of a long, narrow survey

// Places of unrepaired readings scattered over the grid, as many as a survey day shows.
std::vector<QPointF> ScatteredPlaces(const Grid& grid, int count) {
  std::vector<QPointF> places;
  std::uint32_t draw = 777;  // a fixed linear congruential sequence
  const auto next = [&draw] {
    draw = draw * 1'664'525u + 1'013'904'223u;
    return static_cast<double>(draw >> 8) / (1 << 24);
  };
  for (int k = 0; k < count; ++k) {
    const double x = grid.westM + next() * static_cast<double>(grid.columns) * grid.cellM;
    const double y = grid.southM + next() * static_cast<double>(grid.rows) * grid.cellM;
    places.emplace_back(x, y);
  }
  return places;
}

MapStyle SurveyDayStyle(const Grid& grid) {
  MapStyle style;
  style.title = QStringLiteral("day");
  style.quantity = QStringLiteral("Hz");
  style.units = QStringLiteral("nT");
  style.frameName = QStringLiteral("WGS 84 / UTM zone 37N");
  style.unrepaired = ScatteredPlaces(grid, 1970);
  return style;
}

void BM_RenderSurveyMap(benchmark::State& state) {
  const Grid grid = SurveyDayGrid();
  const MapStyle style = SurveyDayStyle(grid);
  for (auto _ : state) {
    const QImage picture = RenderSurveyMap(grid, style, kPictureSizePx);
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_RenderSurveyMap)->Unit(benchmark::kMillisecond);

void BM_SaveMapPng(benchmark::State& state) {
  const Grid grid = SurveyDayGrid();
  const QImage picture = RenderSurveyMap(grid, SurveyDayStyle(grid), kPictureSizePx);
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "zelvane_map_picture_bench.png";
  for (auto _ : state) SavePng(picture, path);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveMapPng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const OffscreenGuiScope gui;  // fonts for the decorations
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
