// The drift removed by --detrend, fitted so that an anomaly does not tilt it: known drifts
// under anomalies of known size and place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ConverterRun.h"
#include "LogText.h"
#include "SyntheticSurvey.h"
#include "TestFiles.h"
#include "processing/RobustLevels.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr double kPi = 3.141592653589793;

// A bump of `height` nT over `width` samples (cosine squared: every sample of it off zero).
double Bump(double i, double centre, double width, double height) {
  const double u = (i - centre) / width;
  return std::fabs(u) < 0.5 ? height * std::cos(kPi * u) * std::cos(kPi * u) : 0;
}

TEST(RobustTrend, AnAnomalyLeavesAtMostTwoNanoteslaOfTheDrift) {
  // A line of 200 m at 0.17 m per sample; the drift rises 50 nT over it.
  constexpr int kSamples = 1177;
  constexpr double kDriftNt = 50;
  const struct Case {
    const char* name;
    double centre;    // where the anomaly lies, a fraction of the line
    double coverage;  // the fraction of the line it covers
    double heightNt;
    double noiseNt;
  } cases[] = {
      {"no anomaly", 0.5, 0, 0, 1},
      {"1000 nT 30 m into the line, a tenth of it", 0.15, 0.1, 1000, 1},
      {"1000 nT 30 m into the line, a fifth of it", 0.15, 0.2, 1000, 1},
      {"1000 nT at the very start, a fifth", 0.1, 0.2, 1000, 1},
      {"-1000 nT at the very end, a fifth", 0.9, 0.2, -1000, 1},
      {"1000 nT in the middle, a fifth", 0.5, 0.2, 1000, 1},
      {"3000 nT 30 m in, a fifth, 5 nT noise", 0.15, 0.2, 3000, 5},
      {"100 nT 30 m in, a fifth, 0.5 nT noise", 0.15, 0.2, 100, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Noise noise(7);
    std::vector<int> samples;
    std::vector<std::int32_t> values;
    for (int i = 0; i < kSamples; ++i) {
      const double drift = kDriftNt * i / (kSamples - 1);
      const double anomaly = Bump(i, c.centre * kSamples, c.coverage * kSamples, c.heightNt);
      samples.push_back(i);
      values.push_back(static_cast<std::int32_t>(
          std::lround(48000 + drift + anomaly + c.noiseNt * noise.Gauss())));
    }
    const double slope = RobustSlope(samples, values);
    // The drift the fitted line leaves from one end of the line to the other.
    const double left = (slope - kDriftNt / (kSamples - 1)) * (kSamples - 1);
    EXPECT_LE(std::fabs(left), 2.0) << "slope " << slope;
  }
}

TEST(RobustTrend, AFewReadingsStillGiveTheirLine) {
  const struct Case {
    std::vector<int> samples;
    std::vector<std::int32_t> values;
    double slope;
  } cases[] = {
      {{0, 1}, {10, 14}, 4},
      {{0, 1, 2}, {10, 12, 14}, 2},
      {{0, 2, 3, 7}, {5, 5, 5, 5}, 0},
      {{3, 4, 5, 6, 7}, {0, -3, -6, -9, -12}, -3},
      {{0}, {7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    EXPECT_NEAR(RobustSlope(c.samples, c.values), c.slope, 1e-9);
  }
}

// A reversive log of two passes (the count rises, then falls), each with a drift of its own and
// a 1000 nT anomaly over a fifth of it: --detrend --level-per profile removes the line of each
// pass without levelling the readings.
TEST(RobustTrend, EachPassDetrendedWithoutLevelling) {
  constexpr int kPass = 600;  // samples: 102 m at 0.17 m per sample
  const double drift[2] = {50, -30};
  std::vector<std::string> lines;
  for (int i = 0; i < 2 * kPass; ++i) {
    const int pass = i / kPass;
    const int j = i % kPass;
    const int count = pass == 0 ? 68 * j : 68 * (kPass - 1 - j);
    const double value = 48000 + drift[pass] * j / (kPass - 1) +
                         Bump(j, 0.3 * kPass, 0.2 * kPass, 1000) + (j % 3 - 1);
    lines.push_back(DataLine(ConverterVariant::ThreeComponent, "5530.0000", "3712.0000",
                             std::to_string(count), std::to_string(std::lround(value))));
  }
  lines.push_back(DataLine(ConverterVariant::ThreeComponent, "5530.0000", "3712.0000", "0", "7"));
  TempDir dir;
  const fs::path log = dir.Path() / "two.csv";
  WriteFile(log, LogText(ConverterVariant::ThreeComponent, RunValuesLine("0", "2.5", "1"), lines));
  const fs::path report = dir.Path() / "r.json";
  const RunResult run =
      RunConverter({"--variant", "3c", "--detrend", "--level-per", "profile", "--output-dir",
                    (dir.Path() / "out").string(), "--report", report.string(), log.string()},
                   dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(ReadFile(report));
  const nlohmann::json& passes = j["logs"][0]["passes"];
  ASSERT_EQ(passes.size(), 2u);
  // The first sample back still stands where the cart turned: it ends the first pass.
  const int passSamples[2] = {kPass + 1, kPass - 1};
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(::testing::Message() << "pass " << p);
    EXPECT_EQ(passes[p]["samples"], passSamples[p]);
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < 3; ++c) {
        const double slope = passes[p]["slope_removed_nt_per_sample"][k][c];
        EXPECT_NEAR(slope * (kPass - 1), drift[p], 2.0) << "sensor " << k + 1;
        // Nothing is levelled.
        EXPECT_EQ(passes[p]["level_removed_enc"][k][c], 0);
      }
  }
}

}  // namespace
}  // namespace zelvane
