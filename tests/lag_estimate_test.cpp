// The lag estimated on whole reversive surveys: ten profiles over one source, most pairs of
// neighbouring passes over quiet ground, with a known lag.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SyntheticSurvey.h"
#include "processing/FieldProcessing.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// The run's estimate over the survey's logs, as the converter's survey pass forms it.
RunReport EstimateOf(const SurveySpec& spec) {
  ProcessingOptions options;
  options.lagAuto = true;
  FieldProcessing processing(options, spec.variant, nullptr);
  for (int p = 0; p < spec.profiles; ++p) {
    SurveyTable table(CellsPerLine(spec.variant));
    LogHeader header;
    EXPECT_EQ(LoadSurveyBytes(SurveyLog(spec, p), spec.variant, table, header),
              LoadOutcome::Loaded);
    processing.AddToSurvey(table, header);
  }
  processing.FinishSurvey();
  return processing.Report();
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
    SurveySpec spec;
    spec.variant = c.variant;
    spec.lag = c.lag;
    spec.sourceX = c.sourceX;
    spec.noiseNt = 1;
    const RunReport report = EstimateOf(spec);
    ASSERT_TRUE(report.lagEstimated) << report.lagNote;
    EXPECT_NEAR(*report.lagEstimated, c.lag, 0.25);
    // Nine neighbouring pairs are judged; only those near the source carry the lag.
    ASSERT_EQ(report.lagPairList.size(), 9u);
    int used = 0;
    for (const LagPair& pair : report.lagPairList) {
      used += pair.used;
      // A pair is used within a sample of the others' weighted median.
      if (pair.used)
        EXPECT_NEAR(pair.lag, c.lag, kLagAgreementSamples + 0.25) << pair.earlierProfile;
    }
    EXPECT_EQ(used, report.lagPairs);
    EXPECT_GE(used, 1);
    EXPECT_LE(used, 4);
  }
}

TEST(LagEstimateSurvey, QuietGroundGivesNoEstimate) {
  for (const ConverterVariant variant :
       {ConverterVariant::ThreeComponent, ConverterVariant::Gradiometer}) {
    SurveySpec spec;
    spec.variant = variant;
    spec.lag = 3;
    spec.sourceNt = 0;
    const RunReport report = EstimateOf(spec);
    EXPECT_FALSE(report.lagEstimated) << *report.lagEstimated;
    EXPECT_NE(report.lagNote.find("no pair carries signal"), std::string::npos) << report.lagNote;
    ASSERT_EQ(report.lagPairList.size(), 9u);
    for (const LagPair& pair : report.lagPairList) EXPECT_FALSE(pair.used);
  }
}

}  // namespace
}  // namespace zelvane
