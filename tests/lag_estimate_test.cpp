// The lag estimated on whole reversive surveys: ten profiles over one source, most pairs of
// neighbouring passes over quiet ground, with a known lag.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordingConsumer.h"
#include "SyntheticSurvey.h"
#include "positioning/EncoderFrame.h"
#include "processing/FieldProcessing.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The survey's logs through the converter's survey pass, the lag estimated; null, with a
// failure, when a log does not load.
std::unique_ptr<FieldProcessing> Surveyed(const SurveyLayout& layout) {
  ProcessingOptions options;
  options.lagAuto = true;
  auto processing = std::make_unique<FieldProcessing>(options, layout.variant, nullptr);
  for (int p = 0; p < layout.profiles; ++p) {
    SurveyTable table(CellsPerLine(layout.variant));
    LogHeader header;
    const LoadOutcome loaded = LoadSurveyBytes(SurveyLog(layout, p), layout.variant, table, header);
    EXPECT_EQ(loaded, LoadOutcome::Loaded);
    if (loaded != LoadOutcome::Loaded) return nullptr;
    processing->AddToSurvey(table, header);
  }
  processing->FinishSurvey();
  return processing;
}

// The run's estimate over the survey's logs, as the converter's survey pass forms it.
RunReport EstimateOf(const SurveyLayout& layout) {
  const std::unique_ptr<FieldProcessing> processing = Surveyed(layout);
  return processing ? processing->Report() : RunReport{};
}

TEST(LagEstimateSurvey, EveryLagWithinAQuarterSample) {
  const struct Case {
    ConverterVariant variant;
    double lag;
    double sourceX;  // metres: inside a strip, or on the line two passes share
  } cases[] = {
      {ConverterVariant::ThreeComponent, 0, 9.0},
      {ConverterVariant::ThreeComponent, 1, 9.0},
      {ConverterVariant::ThreeComponent, 2.5, 9.0},
      {ConverterVariant::ThreeComponent, 3, 9.0},
      {ConverterVariant::ThreeComponent, -2, 9.0},
      {ConverterVariant::ThreeComponent, 6, 9.0},
      {ConverterVariant::ThreeComponent, -6, 9.0},
      {ConverterVariant::ThreeComponent, -4.75, 14.4},
      {ConverterVariant::ThreeComponent, 1.25, 14.4},
      {ConverterVariant::ThreeComponent, 5.5, 20.0},
      {ConverterVariant::Gradiometer, 0, 9.0},
      {ConverterVariant::Gradiometer, 1, 9.0},
      {ConverterVariant::Gradiometer, 2.5, 9.0},
      {ConverterVariant::Gradiometer, 3, 9.0},
      {ConverterVariant::Gradiometer, -2, 9.0},
      {ConverterVariant::Gradiometer, 6, 9.0},
      {ConverterVariant::Gradiometer, -6, 9.0},
      {ConverterVariant::Gradiometer, -3.5, 14.4},
      {ConverterVariant::Gradiometer, 4.25, 14.4},
      {ConverterVariant::Gradiometer, -0.75, 20.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.variant == ConverterVariant::Gradiometer ? "gradiometer" : "3c") << ", lag "
                 << c.lag << ", source at " << c.sourceX << " m");
    SurveyLayout layout;
    layout.variant = c.variant;
    layout.lag = c.lag;
    layout.sourceX = c.sourceX;
    layout.noiseNt = 1;
    const RunReport report = EstimateOf(layout);
    ASSERT_TRUE(report.lagEstimated) << report.lagNote;
    EXPECT_NEAR(*report.lagEstimated, c.lag, 0.25);
    // Nine neighbouring pairs are judged; those near the source carry the lag.
    ASSERT_EQ(report.lagPairList.size(), 9u);
    int used = 0;
    for (const LagPair& pair : report.lagPairList) {
      used += pair.used;
      // A pair is used within a sample of the others' weighted median.
      if (pair.used) {
        EXPECT_NEAR(pair.lag, c.lag, kLagAgreementSamples + 0.25) << pair.earlierProfile;
      }
    }
    EXPECT_EQ(used, report.lagPairs);
    EXPECT_GE(used, 1);
  }
}

// Along-profile metres of the peak of sensor 12's vertical (total) field on one profile as the
// run places it: the vertex of the parabola through the strongest reading and its neighbours.
double PeakY(const SurveyLayout& layout, int profile, FieldProcessing& processing) {
  SurveyTable table(CellsPerLine(layout.variant));
  LogHeader header;
  EXPECT_EQ(LoadSurveyBytes(SurveyLog(layout, profile), layout.variant, table, header),
            LoadOutcome::Loaded);
  processing.Prepare(table, header, "line.csv", LoadCounters{});
  ArrangeOptions arrange;
  arrange.processing = &processing;
  RecordingConsumer enc;
  processing.ArrangeToEnc(table, header, layout.variant, arrange, enc);
  const auto frame = EncoderFrameOfLog(header);
  const int component = layout.variant == ConverterVariant::ThreeComponent ? 2 : 0;
  std::vector<std::pair<double, double>> along;  // (Y, value) of sensor 12
  for (const PlacedReading& r : enc.readings)
    if (r.sensor == kSensorCount - 1)
      along.emplace_back(static_cast<double>(frame->Y(r.EncoderPosition(), r.sensor)),
                         r.values[component]);
  std::sort(along.begin(), along.end());
  std::size_t top = 1;
  for (std::size_t i = 1; i + 1 < along.size(); ++i)
    if (along[i].second > along[top].second) top = i;
  const auto [y0, v0] = along[top - 1];
  const auto [y1, v1] = along[top];
  const auto [y2, v2] = along[top + 1];
  // Vertex of the parabola through three points.
  const double d0 = (v1 - v0) / (y1 - y0), d1 = (v2 - v1) / (y2 - y1);
  const double curvature = (d1 - d0) / (y2 - y0);
  return (y0 + y1) / 2 - d0 / (2 * curvature);
}

// A source under the line that sensor 12 of profiles 2 (up) and 3 (back) share: after the
// estimated lag, the anomaly peaks at the same place on both.
TEST(LagEstimateSurvey, PeaksOfBothDirectionsLineUp) {
  for (const ConverterVariant variant :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer})
    for (const double lag : {-6.0, -2.0, 2.5, 3.0, 6.0}) {
      SCOPED_TRACE(::testing::Message()
                   << (variant == ConverterVariant::Gradiometer ? "gradiometer" : "3c") << ", lag "
                   << lag);
      SurveyLayout layout;
      layout.variant = variant;
      layout.lag = lag;
      layout.sourceX = 10.8;
      const std::unique_ptr<FieldProcessing> processing = Surveyed(layout);
      ASSERT_TRUE(processing);
      ASSERT_TRUE(processing->RunLag());
      const double up = PeakY(layout, 2, *processing);
      const double back = PeakY(layout, 3, *processing);
      EXPECT_NEAR(up, back, 0.05);
      EXPECT_NEAR(up, layout.sourceY, 0.05);
    }
}

TEST(LagEstimateSurvey, QuietGroundGivesNoEstimate) {
  for (const ConverterVariant variant :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    SurveyLayout layout;
    layout.variant = variant;
    layout.lag = 3;
    layout.sourceNt = 0;
    const RunReport report = EstimateOf(layout);
    EXPECT_FALSE(report.lagEstimated) << *report.lagEstimated;
    EXPECT_NE(report.lagNote.find("no pair carries signal"), std::string::npos) << report.lagNote;
    ASSERT_EQ(report.lagPairList.size(), 9u);
    for (const LagPair& pair : report.lagPairList) EXPECT_FALSE(pair.used);
  }
}

}  // namespace
}  // namespace zelvane

// The figures of the estimate read alike in the converter's warning, the report and the window.
TEST(LagEstimateText, CorrelationInTwoRoundedDecimals) {
  const struct Case {
    double correlation;
    const char* text;
  } cases[] = {
      {0.1978, "0.20"}, {0.194, "0.19"}, {0.995, "0.99"},  {0.996, "1.00"},
      {1.0, "1.00"},    {0.0, "0.00"},   {-0.001, "0.00"}, {-0.25, "-0.25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zelvane::CorrelationText(c.correlation), c.text) << c.correlation;
}

TEST(LagEstimateText, PairLine) {
  zelvane::LagPair used;
  used.earlierProfile = 3;
  used.laterProfile = 4;
  used.matched = true;
  used.lag = 2.5;
  used.peak = 0.1978;
  used.sharpness = 0.0712;
  used.used = true;
  used.weight = 0.41;
  zelvane::LagPair flat = used;
  flat.used = false;
  flat.note = "correlation below 0.50";
  zelvane::LagPair apart;
  apart.earlierProfile = 5;
  apart.laterProfile = 6;
  apart.note = "no overlap";
  const struct Case {
    zelvane::LagPair pair;
    const char* text;
  } cases[] = {
      {used, "profiles 3/4: lag 2.500 samples, correlation 0.20, sharpness 0.071, weight 0.41"},
      {flat,
       "profiles 3/4: lag 2.500 samples, correlation 0.20, sharpness 0.071, not used "
       "(correlation below 0.50)"},
      {apart, "profiles 5/6: not used (no overlap)"},
  };
  for (const Case& c : cases) EXPECT_EQ(zelvane::LagPairText(c.pair), c.text);
}
