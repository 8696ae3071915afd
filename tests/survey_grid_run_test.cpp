// The survey grids of a run, fed by the placement: a synthetic survey with one compact anomaly
// must peak in the grid cell where the anomaly lies, in the encoder frame and in UTM.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "LogText.h"
#include "TestFiles.h"
#include "geo/Projection.h"
#include "geo/SurveyGridRun.h"
#include "mapping/FinishGrid.h"
#include "mapping/SurveyGridConsumer.h"
#include "shell/FolderRun.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The survey: profiles side by side, driven north, 12 sensors 0.5 m apart across the track
// (sensor 0 at the antenna), a sample every 0.2 m by encoder and every 0.0001' of latitude by
// GPS. The anomaly lies under sensor 0 of profile 0 at sample 100: encoder X = 0 m,
// Y = 20 m, and exactly at that sample's fix.
constexpr int kProfiles = 4;
constexpr int kSamples = 200;
constexpr int kAnomalySample = 100;
constexpr double kSensorGapM = 0.5;
constexpr double kProfileWidthM = 5.5;  // the offset of sensor 11
constexpr double kSampleStepM = 0.2;
constexpr double kAnomalyXM = 0.0;
constexpr double kAnomalyYM = kAnomalySample * kSampleStepM;
// Latitude 55 deg 30', longitude 37 deg 30' + 0.0052' per profile (about 5.5 m).
constexpr double kStartLatMinutes = 5530.0;
constexpr double kLonMinutes = 3730.0;
constexpr double kProfileLonMinutes = 0.0052;
constexpr double kSampleLatMinutes = 0.0001;

// A dipole-like bump over a background, in nT, at a distance r (metres) from the anomaly.
int FieldAt(double xM, double yM) {
  const double r2 = (xM - kAnomalyXM) * (xM - kAnomalyXM) + (yM - kAnomalyYM) * (yM - kAnomalyYM);
  const double depth2 = 0.3 * 0.3;
  return 48000 + static_cast<int>(std::lround(2000 / std::pow(1 + r2 / depth2, 1.5)));
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string ProfileLog(int profile) {
  std::vector<std::string> offsets;
  for (int s = 0; s < kSensorCount; ++s) {
    offsets.push_back(std::to_string(static_cast<int>(s * kSensorGapM * 100)));  // x, cm
    offsets.push_back("0");                                                      // y, cm
  }
  std::vector<std::string> lines;
  for (int n = 0; n < kSamples; ++n) {
    const double yM = n * kSampleStepM;
    std::vector<std::string> readings;
    for (int s = 0; s < kSensorCount; ++s) {
      const int value = FieldAt(profile * kProfileWidthM + s * kSensorGapM, yM);
      for (int c = 0; c < 3; ++c) readings.push_back(std::to_string(value));
    }
    lines.push_back(DataLineCells(Fixed(kStartLatMinutes + n * kSampleLatMinutes, 4),
                                  Fixed(kLonMinutes + profile * kProfileLonMinutes, 4),
                                  std::to_string(n * 20), readings));
  }
  return LogText(ConverterVariant::ThreeComponent,
                 RunValuesLine(std::to_string(profile), "10", "0", offsets), lines);
}

// The folder run's observer as the converter wires it: the grids see each loaded log first,
// then take the readings beside the combined tables.
class GridObserver : public FolderRunObserver {
 public:
  GridObserver(SurveySession& session, SurveyGridRun& grids) : session_(session), grids_(grids) {}
  void LogLoaded(const LoadResult& result) override {
    if (result.outcome == LoadOutcome::Loaded) grids_.LogLoaded(session_.table, session_.header);
  }
  PlacementConsumer* ExtraConsumer(ArrangeMode mode) override { return &grids_.Consumer(mode); }

 private:
  SurveySession& session_;
  SurveyGridRun& grids_;
};

struct Peak {
  double xM = 0;
  double yM = 0;
};

Peak PeakOf(const Grid& grid) {
  float best = -std::numeric_limits<float>::infinity();
  Peak peak;
  for (std::size_t row = 0; row < grid.rows; ++row)
    for (std::size_t column = 0; column < grid.columns; ++column)
      if (grid.CountAt(column, row) > 0 && grid.MeanAt(column, row) > best) {
        best = grid.MeanAt(column, row);
        peak = Peak{grid.CentreX(column), grid.CentreY(row)};
      }
  return peak;
}

class SurveyGridRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int p = 0; p < kProfiles; ++p)
      WriteFile(dir_.Path() / "logs" / ("line_0" + std::to_string(p) + ".csv"), ProfileLog(p));
    SurveyGridRunOptions options;
    options.grid.cellM = 0.5;
    grids_ = std::make_unique<SurveyGridRun>(ConverterVariant::ThreeComponent, options);
    SurveySession session(ConverterVariant::ThreeComponent);
    GridObserver observer(session, *grids_);
    const FolderRunResult result = ArrangeAllInFolder(session, dir_ / "logs", dir_.Str(),
                                                      "survey.txt", ArrangeOptions{}, &observer);
    ASSERT_EQ(result.end, FolderRunEnd::Finished);
    ASSERT_EQ(result.logsAppended, static_cast<std::size_t>(kProfiles));
  }

  TempDir dir_;
  std::unique_ptr<SurveyGridRun> grids_;
};

TEST_F(SurveyGridRunTest, EveryLogOfTheFolderIsGriddedInEachTable) {
  // Each log's last line is stored past the counted rows: neither placement takes it.
  const struct {
    ArrangeMode mode;
    const char* name;
    std::uint64_t readings;
  } cases[] = {
      {ArrangeMode::Gps, "GPS", kProfiles * (kSamples - 1) * kSensorCount},
      {ArrangeMode::Enc, "encoder", kProfiles * (kSamples - 1) * kSensorCount},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SurveyGrid>& tables = grids_->Grids(c.mode).Grids();
    ASSERT_EQ(tables.size(), 3u);
    for (const SurveyGrid& grid : tables) {
      EXPECT_EQ(grid.Readings(), c.readings);
      EXPECT_EQ(grid.IgnoredNonFinite(), 0u);
    }
  }
}

TEST_F(SurveyGridRunTest, OneUtmZoneFromTheFirstTrack) {
  EXPECT_EQ(grids_->Epsg(), 32637);
  EXPECT_EQ(grids_->CrsName(), "WGS 84 / UTM zone 37N");
  EXPECT_EQ(grids_->ProjectionError(), "");
  EXPECT_TRUE(grids_->TakeNotes().empty());
}

TEST_F(SurveyGridRunTest, TheAnomalyPeaksInItsCellOfTheEncoderFrame) {
  for (int table = 0; table < 3; ++table) {
    SCOPED_TRACE(table);
    const Grid grid = FinishGrid(grids_->Grids(ArrangeMode::Enc).Grids()[table]);
    EXPECT_EQ(grid.cellM, 0.5);
    const Peak peak = PeakOf(grid);
    // The cell [-0.25, 0.25) x [19.75, 20.25) holds the reading on top of the anomaly, at
    // its centre.
    EXPECT_DOUBLE_EQ(peak.xM, 0);
    EXPECT_DOUBLE_EQ(peak.yM, 20);
  }
}

TEST_F(SurveyGridRunTest, TheAnomalyPeaksAtItsUtmPosition) {
  // The anomaly's fix, projected on its own: the sensor at the antenna is placed at the fix.
  Projection utm(32637);
  const double latDeg = 55 + (30 + kAnomalySample * kSampleLatMinutes) / 60;
  const double lonDeg = 37 + 30.0 / 60;
  const EastNorth anomaly = utm.Forward(LonLat{lonDeg, latDeg});
  const Grid grid = FinishGrid(grids_->Grids(ArrangeMode::Gps).Grids()[2]);
  const Peak peak = PeakOf(grid);
  // The peak cell holds the anomaly's position (its centre lies within half a cell).
  EXPECT_NEAR(peak.xM, anomaly.east, grid.cellM / 2);
  EXPECT_NEAR(peak.yM, anomaly.north, grid.cellM / 2);
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The start of a gradiometer's encoder placement whose Y is one metre per count.
struct GradiometerEncoderStart : PlacementStart {
  GradiometerEncoderStart() {
    frame.scale = 1000;
    variant = ConverterVariant::Gradiometer;
    mode = ArrangeMode::Enc;
    encoderFrame = &frame;
  }
  GradiometerEncoderStart(const GradiometerEncoderStart&) = delete;
  EncoderFrame frame;
};

// Readings spread over more tiles than a grid may hold: a drawn cell grows fourfold on the way
// (every reading kept), a cell the user chose stops being fed (its grid will be refused).
TEST(SurveyGridConsumer, TilesPastTheBudgetCoarsenOrStop) {
  const GradiometerEncoderStart start;
  // One reading per 64 x 64 tile of 0.25 m cells along Y: a tile every 16 m.
  const std::size_t readings = SurveyGridConsumer::kMaxTiles + 10;
  const struct {
    bool fromUser;
    double cellM;
    std::uint64_t readingsKept;
  } cases[] = {
      {false, 1.0, readings},
      {true, 0.25, SurveyGridConsumer::kMaxTiles + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fromUser ? "user's cell" : "drawn cell");
    GridSettings settings;
    settings.cellM = 0.25;
    settings.cellFromUser = c.fromUser;
    SurveyGridConsumer consumer(ConverterVariant::Gradiometer, ArrangeMode::Enc, settings);
    consumer.Begin(start);
    PlacedReading reading;
    reading.mode = ArrangeMode::Enc;
    reading.componentCount = 2;
    reading.values = {5, 7, 0};
    for (std::size_t i = 0; i < readings; ++i) {
      reading.encoderCount = static_cast<std::int32_t>(i * 16);
      consumer.Place(reading);
    }
    EXPECT_EQ(consumer.CellM(), c.cellM);
    EXPECT_EQ(consumer.Grids()[1].Readings(), c.readingsKept);
    EXPECT_EQ(consumer.Grids()[1].At(0, 0).sum, 7.0);  // the second value, in the first cell
  }
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// A folder run sizes its cell from its first log: when as many logs covering as much ground
// would pass the budget, the cell grows fourfold at once, as often as the estimate
// asks; the sums stay exact and the logs that follow go into the grown cells.
TEST(SurveyGridConsumer, AFolderRunGrowsItsCellFromTheFirstLog) {
  const GradiometerEncoderStart start;
  // The first log: 50 readings 1 m apart along Y, one in each cell of 1 m. Estimated cells of
  // the run: coarse cells held x 16 x logs, against the budget of 32 million.
  const struct {
    const char* name;
    bool fromUser;
    std::size_t logs;
    double cellM;  // after the first log
  } cases[] = {
      {"one log", false, 1, 0.25},
      {"50 x 16 x 30,000 = 24 million", false, 30'000, 0.25},
      {"50 x 16 x 50,000 = 40 million, then 13 x 16 x 50,000", false, 50'000, 1.0},
      {"a million logs: 800, 208, 64 and then 16 million", false, 1'000'000, 16.0},
      {"a cell the user chose", true, 1'000'000, 0.25},
      // 50 readings in one 64 m cell cover no less ground in any larger one.
      {"a billion logs stop at the first cell that holds them all", false, 1'000'000'000, 64.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridSettings settings;
    settings.cellM = 0.25;
    settings.cellFromUser = c.fromUser;
    SurveyGridConsumer consumer(ConverterVariant::Gradiometer, ArrangeMode::Enc, settings);
    consumer.ExpectLogs(c.logs);
    PlacedReading reading;
    reading.mode = ArrangeMode::Enc;
    reading.componentCount = 2;
    for (int log = 0; log < 2; ++log) {
      consumer.Begin(start);
      for (int i = 0; i < 50; ++i) {
        reading.encoderCount = i;
        reading.values = {i, 1000 + i, 0};
        consumer.Place(reading);
      }
      consumer.Finish(ArrangeOutcome{});
      EXPECT_EQ(consumer.CellM(), c.cellM);
    }
    EXPECT_EQ(consumer.GrownForRun(), c.cellM != 0.25);
    const SurveyGrid& second = consumer.Grids()[1];
    EXPECT_EQ(second.Readings(), 100u);
    // Row 0 holds the readings at Y 0 .. cellM: both logs' values 1000 + i for i < cellM.
    double sum = 0;
    // Readings 0 .. inRow - 1 of each log lie in row 0.
    const int inRow = std::min(50, static_cast<int>(std::max(c.cellM, 1.0)));
    for (int i = 0; i < inRow; ++i) sum += 2 * (1000 + i);
    EXPECT_EQ(second.At(0, 0).sum, sum);
    EXPECT_EQ(second.At(0, 0).count, 2 * static_cast<std::uint32_t>(inRow));
    consumer.Clear();
    EXPECT_EQ(consumer.CellM(), 0.25);
    EXPECT_FALSE(consumer.GrownForRun());
  }
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// Encoder readings lie at Y = count x scale / 1000 + the sensor's offset, in each
// arrangement's own frame: the sensors of a sample share the count's term, the next log's
// frame is not the last one's, and a count between two samples keeps its fraction.
TEST(SurveyGridConsumer, EncoderReadingsLieWhereTheirFrameSays) {
  GridSettings settings;
  settings.cellM = 1;
  SurveyGridConsumer consumer(ConverterVariant::Gradiometer, ArrangeMode::Enc, settings);
  const struct {
    Extended scale;  // millimetres per count
    int sensor;
    std::int32_t count;
    std::optional<Extended> between;  // an interpolated count instead
    std::int64_t row;                 // of the cell, 1 m cells centred on whole metres
  } readings[] = {
      {1000, 0, 5, {}, 5},       // 5 m
      {1000, 1, 5, {}, 7},       // the same count, sensor 1 offset 2.25 m: 7.25 m
      {1000, 0, 6, {}, 6},       // the next sample
      {1000, 0, 6, 6.75L, 7},    // between samples: 6.75 m
      {1000, 1, 6, 6.75L, 9},    // 9 m
      {1000, 0, 6, {}, 6},       // back to the whole count after a fraction
      {4000, 0, 6, {}, 24},      // the next log's frame, the same count: 24 m
      {4000, 1, 6, {}, 26},      // 26.25 m
      {4000, 1, -1, {}, -2},     // -4 + 2.25 = -1.75 m
      {4000, 1, -1, -0.25L, 1},  // -1 + 2.25 = 1.25 m
  };
  GradiometerEncoderStart start;
  start.frame.yOffset[1] = 2.25;
  Extended scale = 0;
  PlacedReading reading;
  reading.mode = ArrangeMode::Enc;
  reading.componentCount = 2;
  for (std::size_t i = 0; i < std::size(readings); ++i) {
    const auto& r = readings[i];
    if (r.scale != scale) {
      if (scale != 0) consumer.Finish(ArrangeOutcome{});
      scale = start.frame.scale = r.scale;
      consumer.Begin(start);
    }
    reading.sensor = r.sensor;
    reading.encoderCount = r.count;
    reading.interpolatedCount = r.between;
    reading.values = {static_cast<std::int32_t>(i + 1), 0, 0};
    consumer.Place(reading);
  }
  // Each reading's value marks it: the cell of sensor X 0 and the row given.
  for (std::size_t i = 0; i < std::size(readings); ++i) {
    SCOPED_TRACE("reading " + std::to_string(i + 1));
    double sum = 0;
    std::uint32_t count = 0;
    for (std::size_t j = 0; j < std::size(readings); ++j)
      if (readings[j].row == readings[i].row) sum += static_cast<double>(j + 1), ++count;
    const SurveyGrid::CellTotals totals = consumer.Grids()[0].At(0, readings[i].row);
    EXPECT_EQ(totals.count, count);
    EXPECT_EQ(totals.sum, sum);
  }
}

}  // namespace
}  // namespace zelvane
