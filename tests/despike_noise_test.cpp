// Despiking judged against each sensor's own noise: logs of known noise with injected spikes,
// unrepaired gaps and a strong anomaly, counted against what was injected.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LogText.h"
#include "SyntheticSurvey.h"
#include "processing/Despike.h"
#include "processing/LogReadings.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

constexpr auto k3C = ConverterVariant::ThreeComponent;

TEST(DespikeNoise, TheNoiseOfASeries) {
  const struct Case {
    const char* name;
    std::vector<std::int32_t> series;
    double noise;
  } cases[] = {
      // The median difference read off the bins: bin 0 spans 0 .. 1/2, bin d d - 1/2 .. d + 1/2.
      // Differences 0, 0, 0: the median halfway into bin 0.
      {"steady", {5, 5, 5, 5}, 0.25 * kMadToSigma / std::sqrt(2.0)},
      // Differences 2, 2, 2, 2: the median in the middle of bin 2.
      {"alternating by 2", {0, 2, 0, 2, 0}, 2 * kMadToSigma / std::sqrt(2.0)},
      // Differences 0, 1, 0, 1: half of them 0, the median at the top of bin 0.
      {"half the steps zero", {0, 0, 1, 1, 2}, 0.5 * kMadToSigma / std::sqrt(2.0)},
      // Differences 1, 1, 900, 900, 1, 1, 1, 1: the median 4 of 6 into bin 1.
      {"a spike moves no median",
       {0, 1, 0, 900, 0, 1, 0, 1, 0},
       (0.5 + 4.0 / 6) * kMadToSigma / std::sqrt(2.0)},
      // Differences 900, 900, 1: the median a quarter into bin 900.
      {"mostly steps of 900", {0, 900, 0, 1}, 899.75 * kMadToSigma / std::sqrt(2.0)},
      // Differences 5000, 5000, 1: beyond the bins, the median among the large ones.
      {"mostly steps of 5000", {0, 5000, 0, 1}, 5000 * kMadToSigma / std::sqrt(2.0)},
      {"a single reading", {7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(DifferenceNoise(c.series), c.noise, 1e-12);
  }
}

struct Injected {
  std::set<std::pair<int, int>> spikes;      // (sample, sensor)
  std::set<std::pair<int, int>> unrepaired;  // (sample, sensor) left "0" by the repair
  int anomalyPeak = 0;                       // sample of the anomaly's peak on sensors 7..12
};

// A three-component log of `samples` samples, `noiseNt` on every cell; a spike of 12 noise
// standard deviations and 10 nT on one component every 83rd sample of each sensor; a gap of
// three missing readings every 500th sample (the first two stay "0"); a 3000 nT anomaly over
// about 15 samples on sensors 7..12.
std::string NoisyLog(int samples, double noiseNt, Injected& injected) {
  Noise noise(static_cast<std::uint64_t>(noiseNt * 1000));
  injected = {};
  injected.anomalyPeak = samples / 2 + 17;
  std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(samples));
  for (int i = 0; i < samples; ++i)
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < 3; ++c) {
        const double u = (i - injected.anomalyPeak) / 5.0;
        double value = 48000 + 100 * c + noiseNt * noise.Gauss();
        if (k >= 6 && c == 2) value += 3000 * std::exp(-u * u);
        if ((i + 7 * k) % 83 == 41 && c == (i / 83 + k) % 3) {
          value += ((i / 83) % 2 ? 1 : -1) * (12 * noiseNt + 10);
          injected.spikes.insert({i, k});
        }
        cells[i].push_back(std::to_string(std::lround(value)));
      }
  for (int first = 250; first + 3 < samples; first += 500)
    for (int k = 0; k < kSensorCount; ++k) {
      for (int i = first; i < first + 3; ++i) {
        for (int c = 0; c < 3; ++c) cells[i][3 * k + c] = "0";
        injected.spikes.erase({i, k});
      }
      injected.unrepaired.insert({first, k});
      injected.unrepaired.insert({first + 1, k});
    }
  std::vector<std::string> lines;
  for (int i = 0; i < samples; ++i)
    lines.push_back(DataLineCells("5530.0000", "3712.0000", std::to_string(68 * i), cells[i]));
  lines.push_back(DataLine(k3C, "5530.0000", "3712.0000", "0", "7"));  // uncounted last line
  return LogText(k3C, RunValuesLine("0", "2.5", "0"), lines);
}

TEST(DespikeNoise, FalseRateStaysBelowAFiftiethOfAPercent) {
  constexpr int kSamples = 6000;
  for (const double noiseNt : {0.5, 1.0, 2.0, 3.0, 5.0}) {
    SCOPED_TRACE(::testing::Message() << noiseNt << " nT noise");
    Injected injected;
    SurveyTable table(CellsPerLine(k3C));
    LogHeader header;
    ASSERT_EQ(LoadSurveyBytes(NoisyLog(kSamples, noiseNt, injected), k3C, table, header),
              LoadOutcome::Loaded);
    LogReadings readings(table, k3C);
    const LogReadings logged = readings;
    DespikeNoise used{};
    const std::vector<std::size_t> marked = DespikeReadings(readings, DespikeSettings{}, &used);

    std::size_t found = 0, falseAlarms = 0, total = 0;
    for (int k = 0; k < kSensorCount; ++k) {
      total += marked[k];
      for (int i = 0; i < kSamples; ++i) {
        const bool spike = readings.State(i, k) & LogReadings::kSpike;
        const bool injectedSpike = injected.spikes.count({i, k}) > 0;
        found += spike && injectedSpike;
        falseAlarms += spike && !injectedSpike;
        if (injected.unrepaired.count({i, k})) {
          // Left to their own flag: still 0, no spike.
          EXPECT_TRUE(readings.State(i, k) & LogReadings::kUnrepaired);
          EXPECT_FALSE(spike);
          EXPECT_EQ(readings.Value(i, k, 0), 0);
        }
      }
      // The anomaly's peak is kept as logged.
      if (k >= 6) {
        EXPECT_EQ(readings.Value(injected.anomalyPeak, k, 2),
                  logged.Value(injected.anomalyPeak, k, 2))
            << "sensor " << k + 1;
      }
      // The noise the sensor was judged against, as injected (never below a whole nT).
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(used[k][c], std::max(noiseNt, 1.0), 0.15 * std::max(noiseNt, 1.0))
            << "sensor " << k + 1 << ", component " << c;
    }
    EXPECT_EQ(found, injected.spikes.size());
    EXPECT_EQ(total, found + falseAlarms);
    const double falseRate = static_cast<double>(falseAlarms) / (kSamples * kSensorCount);
    EXPECT_LT(falseRate, 0.0005) << falseAlarms << " readings replaced that held no spike";
  }
}

}  // namespace
}  // namespace zelvane
