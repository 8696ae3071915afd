// The survey grid on a survey-day table: 12 million readings, 12 sensors 0.25 m apart along
// 200 parallel profiles of 60 m, 3 m apart (0.0625 m cells from the sensor spacing: a grid of
// 9600 x 960 cells). And the colour range of a survey day's finished GPS map (7.7 million
// cells).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "SurveyDayGrid.h"
#include "mapping/FinishGrid.h"
#include "mapping/GridOptions.h"
#include "mapping/SurveyGrid.h"
#include "mapping/SurveyGridConsumer.h"
#include "mapping/ValueRange.h"

namespace {

using namespace zelvane;

constexpr int kSensors = 12;
constexpr int kProfiles = 200;
constexpr int kSamplesPerProfile = 5000;  // 12 million readings in all
constexpr double kProfileLengthM = 60;
constexpr double kProfileSpacingM = 3;

std::array<double, kSensors> LateralOffsets() {
  std::array<double, kSensors> offsets{};
  for (int k = 0; k < kSensors; ++k) offsets[k] = 0.25 * k;
  return offsets;
}

// Feeds the readings in the order a placement hands them over: sample by sample along each
// profile, the twelve sensors of a sample together; every second profile driven back.
void FeedSurvey(SurveyGrid& grid) {
  const std::array<double, kSensors> offsets = LateralOffsets();
  const double stepM = kProfileLengthM / kSamplesPerProfile;
  for (int p = 0; p < kProfiles; ++p) {
    const double originM = p * kProfileSpacingM;
    for (int s = 0; s < kSamplesPerProfile; ++s) {
      const int along = p % 2 == 0 ? s : kSamplesPerProfile - 1 - s;
      const double yM = along * stepM;
      for (int k = 0; k < kSensors; ++k)
        grid.Add(originM + offsets[k], yM, 48'600 + ((s * 7 + k * 13) & 255));
    }
  }
}

GridSettings SurveySettings() {
  const std::array<double, kSensors> offsets = LateralOffsets();
  return ResolveGridSettings({}, offsets);
}

void BM_SurveyGridAdd(benchmark::State& state) {
  for (auto _ : state) {
    SurveyGrid grid(SurveySettings());
    FeedSurvey(grid);
    benchmark::DoNotOptimize(grid.Readings());
  }
  state.SetItemsProcessed(state.iterations() * kProfiles * kSamplesPerProfile * kSensors);
}
BENCHMARK(BM_SurveyGridAdd)->Unit(benchmark::kMillisecond);

// The same survey placed by encoder through the consumer the converter feeds: a 3-component
// log's three grids, Y from each sample's count (1 cm a count), X from each sensor's offset.
// With argument 1, 64 MB are written between logs (untimed), as a folder run loads the next
// log and writes the point files between them: the grids' tiles are then no longer cached
// when the next profile passes over them.
void BM_EncoderPlacementGridded(benchmark::State& state) {
  std::vector<char> elsewhere(state.range(0) != 0 ? std::size_t{64} << 20 : 0);
  const std::array<double, kSensors> offsets = LateralOffsets();
  EncoderFrame frame;
  frame.scale = 10;
  for (int k = 0; k < kSensors; ++k) frame.x[static_cast<std::size_t>(k)] = offsets[k];
  PlacementStart start;
  start.mode = ArrangeMode::Enc;
  start.encoderFrame = &frame;
  PlacedReading reading;
  reading.mode = ArrangeMode::Enc;
  reading.componentCount = 3;
  const std::int32_t countsPerProfile = static_cast<std::int32_t>(kProfileLengthM * 100);
  for (auto _ : state) {
    SurveyGridConsumer consumer(ConverterVariant::ThreeComponent, ArrangeMode::Enc,
                                SurveySettings());
    for (int p = 0; p < kProfiles; ++p) {
      // Each profile its own log, its frame shifted across by the profile spacing.
      for (int k = 0; k < kSensors; ++k)
        frame.x[static_cast<std::size_t>(k)] = p * kProfileSpacingM + offsets[k];
      consumer.Begin(start);
      for (int s = 0; s < kSamplesPerProfile; ++s) {
        const int along = p % 2 == 0 ? s : kSamplesPerProfile - 1 - s;
        reading.encoderCount = along * countsPerProfile / kSamplesPerProfile;
        for (int k = 0; k < kSensors; ++k) {
          reading.sensor = k;
          reading.values = {48'600 + ((s * 7 + k * 13) & 255), 100 + k, -s & 1023};
          consumer.Place(reading);
        }
      }
      consumer.Finish(ArrangeOutcome{});
      if (!elsewhere.empty()) {
        state.PauseTiming();
        std::fill(elsewhere.begin(), elsewhere.end(), static_cast<char>(p));
        benchmark::ClobberMemory();
        state.ResumeTiming();
      }
    }
    benchmark::DoNotOptimize(consumer.Grids()[0].Readings());
  }
  state.SetItemsProcessed(state.iterations() * kProfiles * kSamplesPerProfile * kSensors);
}
BENCHMARK(BM_EncoderPlacementGridded)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FinishGrid(benchmark::State& state) {
  SurveyGrid grid(SurveySettings());
  FeedSurvey(grid);
  for (auto _ : state) {
    const Grid finished = FinishGrid(grid);
    benchmark::DoNotOptimize(finished.mean.data());
  }
  state.counters["cells"] = static_cast<double>(FinishGrid(grid).mean.size());
}
BENCHMARK(BM_FinishGrid)->Unit(benchmark::kMillisecond);

// The three tables of a three-component placement, finished together as the maps finish them.
void BM_FinishGridsOfAPlacement(benchmark::State& state) {
  std::vector<SurveyGrid> tables;
  for (int t = 0; t < 3; ++t) {
    tables.emplace_back(SurveySettings());
    FeedSurvey(tables.back());
  }
  for (auto _ : state) {
    const std::vector<Grid> finished = FinishGrids(tables);
    benchmark::DoNotOptimize(finished[2].mean.data());
  }
}
BENCHMARK(BM_FinishGridsOfAPlacement)->Unit(benchmark::kMillisecond);

void BM_RobustRange(benchmark::State& state) {
  const Grid grid = SurveyDayGrid();
  for (auto _ : state) {
    const ValueRange range = RobustRange(grid.mean);
    benchmark::DoNotOptimize(range);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(grid.mean.size()));
}
BENCHMARK(BM_RobustRange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
