// The field-processing steps, each on small known inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ConverterRun.h"
#include "LogText.h"
#include "TestFiles.h"
#include "processing/Despike.h"
#include "processing/LagEstimate.h"
#include "processing/LagShift.h"
#include "processing/LogReadings.h"
#include "processing/ProcessingOptions.h"
#include "processing/RepairReport.h"
#include "processing/RobustLevels.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {
namespace {

using namespace zelvane::testing;

// Feeds small hand-made series, passes and logs to the despiking, levelling, lag and repair
// functions, then runs the whole converter on similar logs. Tests that need a log build its text,
// load it into a SurveyTable with LoadSurveyBytes, which also mends gaps of "0", and inspect it
// through LogReadings. The converter tests write the text to a temporary directory, run it through
// Convert and read back the report, the output files or err.txt. Two helpers supply answers
// independently of the tested code: ReferenceHampel by a slow direct filter, SyntheticPass from a
// lag known in advance. Sensor indexes count from 0, the names "sensor 1" and so on from 1.
constexpr auto k3C = ConverterVariant::ThreeComponent;

// A quiet background with a little alternating noise (+-2 nT).
std::vector<std::int32_t> Background(std::size_t n) {
  // The values cycle 47999, 48000, 48001, so neighbours always differ and the median of any 7 in a
  // row is 48000.
  std::vector<std::int32_t> series(n);
  for (std::size_t i = 0; i < n; ++i) series[i] = 48000 + static_cast<std::int32_t>(i % 3) - 1;
  return series;
}

TEST(Despike, InjectedSpikesAreReplacedAndABroadAnomalyKept) {
  std::vector<std::int32_t> series = Background(80);
  const std::vector<std::int32_t> clean = series;
  // Two single-sample spikes of +-900 nT and a real anomaly of the same height over 10 samples.
  series[12] += 900;
  series[31] -= 900;
  // Width is what saves this rise. In a window of 7, sample 50 sees samples 47 to 53, of which 50
  // to 53 are raised: four of seven put the median on the raised level, so the sample does not
  // stand out. Sample 59 is the mirror case.
  for (std::size_t i = 50; i < 60; ++i) series[i] += 900;
  const std::vector<std::int32_t> logged = series;
  // The filter edits `series` in place and returns the replaced indexes in rising order, hence the
  // copy taken before it.
  const std::vector<std::size_t> replaced = HampelFilter(series, DespikeSettings{});
  EXPECT_EQ(replaced, (std::vector<std::size_t>{12, 31}));
  EXPECT_NEAR(series[12], clean[12], 2);
  EXPECT_NEAR(series[31], clean[31], 2);
  for (std::size_t i = 50; i < 60; ++i) EXPECT_EQ(series[i], logged[i]) << i;
}

// In the threshold cases the seven values sort to 0 0 0 0 1 1 4, so the median and the median
// deviation are 0. The scale is lifted to its floor of 1 and the limit is 4 * 1: a deviation of 4
// stays, 5 goes. With a window of 3, each 90 sees 0, 90, 90 with median 90, so the pair hides
// itself; over 7 samples the median is 0 and both go.
TEST(Despike, WindowAndThresholdDecide) {
  const struct Case {
    const char* name;
    std::vector<std::int32_t> series;
    DespikeSettings settings;
    std::vector<std::size_t> replaced;
  } cases[] = {
      {"a spike at the very start uses the first window", {500, 0, 1, 0, 1, 0, 1, 0}, {}, {0}},
      {"a spike at the very end uses the last window", {0, 1, 0, 1, 0, 1, 0, 500}, {}, {7}},
      {"below the threshold stays", {0, 1, 0, 4, 0, 1, 0}, {7, 4}, {}},
      {"above the threshold goes", {0, 1, 0, 5, 0, 1, 0}, {7, 4}, {3}},
      {"two adjacent spikes in a window of 3 survive", {0, 0, 0, 90, 90, 0, 0}, {3, 4}, {}},
      {"two adjacent spikes in a window of 7 go", {0, 0, 0, 90, 90, 0, 0}, {7, 4}, {3, 4}},
      {"a series shorter than the window is left alone", {0, 0, 900, 0}, {7, 4}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> series = c.series;
    EXPECT_EQ(HampelFilter(series, c.settings), c.replaced);
  }
}

// The Hampel filter as written in the textbooks: every window copied and sorted afresh.
std::vector<std::size_t> ReferenceHampel(std::vector<std::int32_t>& series,
                                         const DespikeSettings& settings) {
  // Windows are read from this copy, so a sample already replaced does not influence later ones.
  // The window length must be odd, which makes index w / 2 the middle of the sorted values.
  const std::vector<std::int32_t> logged = series;
  const std::size_t n = logged.size(), w = static_cast<std::size_t>(settings.window);
  std::vector<std::size_t> replaced;
  // Also keeps the unsigned n - w below from wrapping round.
  if (n < w) return replaced;
  for (std::size_t i = 0; i < n; ++i) {
    // The window is centred on i but pushed inwards at the ends, so it keeps its full length. For
    // n = 8 and w = 7, samples 0 to 3 use the window starting at 0 and samples 4 to 7 the one
    // starting at 1. The comparison with w / 2 comes first because i - w / 2 would wrap round.
    const std::size_t first = i < w / 2 ? 0 : std::min(i - w / 2, n - w);
    std::vector<std::int64_t> window(logged.begin() + static_cast<std::ptrdiff_t>(first),
                                     logged.begin() + static_cast<std::ptrdiff_t>(first + w));
    std::sort(window.begin(), window.end());
    const std::int64_t median = window[w / 2];
    std::vector<std::int64_t> deviations;
    for (const std::int64_t v : window) deviations.push_back(std::llabs(v - median));
    std::sort(deviations.begin(), deviations.end());
    // kMadToSigma scales a median absolute deviation to the standard deviation of normal noise.
    // The floor of 1 matters in a flat window: the deviation is 0 there, and without the floor a
    // change of 1 nT would count as a spike.
    const double scale = std::max(kMadToSigma * static_cast<double>(deviations[w / 2]), 1.0);
    if (std::fabs(static_cast<double>(logged[i] - median)) > settings.threshold * scale) {
      series[i] = static_cast<std::int32_t>(median);
      replaced.push_back(i);
    }
  }
  return replaced;
}

TEST(Despike, SlidingWindowEqualsTheReferenceFilter) {
  // Lengths 7 and 8 with a window of 7 leave one and two window positions, so they test the ends.
  // With a window of 1 each sample is its own median and nothing is replaced.
  const struct Case {
    std::size_t length;
    DespikeSettings settings;
    std::uint32_t seed;
  } cases[] = {
      {5000, {7, 4}, 1}, {5000, {3, 3}, 2}, {5000, {15, 2.5}, 3}, {7, {7, 4}, 4},
      {8, {7, 4}, 5},    {301, {1, 4}, 6},  {2000, {9, 1}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.length << " samples, window " << c.settings.window
                                      << ", threshold " << c.settings.threshold);
    // Noise of a few nT, runs of equal readings, spikes of both signs and steps: ties and
    // outliers in the windows.
    std::mt19937 random(c.seed);
    std::vector<std::int32_t> series(c.length);
    std::int32_t level = 48000;
    for (std::int32_t& v : series) {
      const auto r = static_cast<std::uint32_t>(random());
      // A step that lasts: the level moves by -200 to 199 nT for all later samples.
      if (r % 97 == 0) level += static_cast<std::int32_t>(r % 400) - 200;
      // Values of r divisible by 5 sit exactly on the level, which makes the ties; the others lie
      // within 4 nT. The cast comes before the subtraction because unsigned 0 - 4 would wrap
      // round.
      v = level + (r % 5 == 0 ? 0 : static_cast<std::int32_t>(r % 9) - 4);
      if (r % 31 == 0) v += (r % 2 ? 1 : -1) * static_cast<std::int32_t>(50 + r % 5000);
    }
    std::vector<std::int32_t> fast = series, reference = series;
    const std::vector<std::size_t> replaced = HampelFilter(fast, c.settings);
    EXPECT_EQ(replaced, ReferenceHampel(reference, c.settings));
    EXPECT_EQ(fast, reference);
    // Two filters that find nothing would agree too, so a long series must have replacements for
    // the comparison to mean something.
    if (c.length > 100 && c.settings.window > 1) {
      EXPECT_FALSE(replaced.empty());
    }
  }
}

TEST(RobustLevels, ADipoleMovesTheMeanButNotTheMedian) {
  // Trimming 0.10 cuts 10 of the 100 samples off each end, which takes in all 5 raised ones.
  // Trimming 0.02 cuts 2 off each end: 96 remain, 3 of them raised, and the level moves by 3 *
  // 5000 / 96 = 156.25 nT.
  const struct Case {
    LevelMethod method;
    double trimmed;
    double clean, withDipole;
  } cases[] = {
      // 100 samples at 48,000 nT; the dipole adds 5,000 nT to 5 of them: the mean moves 250.
      {LevelMethod::Mean, 0, 48000, 48250},
      {LevelMethod::Median, 0, 48000, 48000},
      {LevelMethod::Trimmed, 0.10, 48000, 48000},
      {LevelMethod::Trimmed, 0.02, 48000, 48000 + 3 * 5000.0 / 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    SCOPED_TRACE(c.trimmed);
    LevelAccumulator clean(c.method, c.trimmed), dipole(c.method, c.trimmed);
    for (int i = 0; i < 100; ++i) {
      clean.Add(48000);
      dipole.Add(48000 + (i >= 40 && i < 45 ? 5000 : 0));
    }
    EXPECT_DOUBLE_EQ(*clean.Level(), c.clean);
    EXPECT_DOUBLE_EQ(*dipole.Level(), c.withDipole);
  }
}

TEST(RobustLevels, FormsOfTheLevel) {
  // The median of 1, 2, 3, 4 shows rounding half to even: 2.5 becomes 2, where half up would give
  // 3. Truncation goes towards zero, so -3.5 becomes -3. Without any values the level is 0.
  const struct Case {
    LevelMethod method;
    std::vector<std::int32_t> values;
    std::size_t uncounted;
    std::int32_t rounded, truncated;
  } cases[] = {
      {LevelMethod::Mean, {3, 4}, 0, 4, 3},  // 3.5: half to even, truncated
      {LevelMethod::Mean, {-3, -4}, 0, -4, -3},
      {LevelMethod::Mean, {10, 11, 12}, 1, 8, 8},    // 33 over 4 samples, one unreadable
      {LevelMethod::Median, {1, 2, 3, 4}, 0, 2, 2},  // 2.5
      {LevelMethod::Median, {-7, 100, -7}, 0, -7, -7},
      {LevelMethod::Median, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    LevelAccumulator level(c.method, 0);
    for (const std::int32_t v : c.values) level.Add(v);
    // Has to come before the level is read. An uncounted sample adds nothing to the sum but
    // enlarges the divisor of the mean: 33 / (3 + 1) = 8.25, against 11 without it.
    level.AddUncounted(c.uncounted);
    EXPECT_EQ(level.Level(LevelForm::Rounded), c.rounded);
    EXPECT_EQ(level.Level(LevelForm::Truncated), c.truncated);
  }
}

// The text holds a percentage and the options a fraction, so trimmed:10 becomes 0.10. Both limits,
// 0 and 50, are accepted.
TEST(ProcessingOptions, RefusedTexts) {
  const struct Case {
    const char* level;
    bool accepted;
    double fraction;
  } cases[] = {
      {"mean", true, 0},        {"median", true, 0},       {"trimmed:10", true, 0.10},
      {"trimmed:0", true, 0},   {"trimmed:50", true, 0.5}, {"trimmed:50.5", false, 0},
      {"trimmed:-1", false, 0}, {"trimmed:", false, 0},    {"mode", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ProcessingOptions options;
    std::string error;
    EXPECT_EQ(ParseLevelMethod(c.level, options, error), c.accepted);
    // The message mirrors the return value: empty when accepted, filled when refused. `error` is
    // new in each round, so an earlier message cannot be mistaken for this one.
    EXPECT_EQ(error.empty(), c.accepted);
    if (c.accepted) {
      EXPECT_DOUBLE_EQ(options.trimmedFraction, c.fraction);
    }
  }
  std::string error;
  EXPECT_FALSE(ParseDespikeSettings("6", error));     // even window
  EXPECT_FALSE(ParseDespikeSettings("7,-1", error));  // negative threshold
  const auto settings = ParseDespikeSettings("9,3.5", error);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->window, 9);
  EXPECT_DOUBLE_EQ(settings->threshold, 3.5);
}

// A reading belongs at position sample - lag. For sample 5 and lag 1.25 that is 3.75, so 0.75 of
// the way from sample 3 to sample 4; a whole position names one sample twice, with fraction 0. In
// a log of 10 the position must lie from 0 to 9: 2 - 3 = -1 and 8 + 2 = 10 are not placed, 3 - 3 =
// 0 is.
TEST(LagShift, WhereALaggedReadingBelongs) {
  const struct Case {
    int sample;
    double lag;
    bool placed;
    int before, after;
    double fraction;
  } cases[] = {
      {5, 0, true, 5, 5, 0},       {5, 3, true, 2, 2, 0},     {5, -3, true, 8, 8, 0},
      {5, 1.25, true, 3, 4, 0.75}, {2, 3, false, 0, 0, 0},    {8, -2, false, 0, 0, 0},
      {3, 3, true, 0, 0, 0},       {9, 0.5, true, 8, 9, 0.5}, {0, -0.5, true, 0, 1, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sample << " lag " << c.lag);
    const auto at = LaggedSampleOf(c.sample, c.lag, 10);
    ASSERT_EQ(at.has_value(), c.placed);
    // The zeros in an unplaced case are fillers and are not compared.
    if (!at) continue;
    EXPECT_EQ(at->before, c.before);
    EXPECT_EQ(at->after, c.after);
    EXPECT_DOUBLE_EQ(at->fraction, c.fraction);
  }
  EXPECT_EQ(InterpolateCount(100, 110, 0.25), 102.5L);
  // A lag of 10 would move even the last sample, 9, to -1, so nothing could be placed. At -9,
  // sample 0 still lands on sample 9.
  EXPECT_TRUE(LagLongerThanLog(10, 10));
  EXPECT_FALSE(LagLongerThanLog(-9, 10));
}

// A reversive survey built from an anomaly field along the profile and a known lag: pass p
// drives up (counts rising) when p is even and back when odd; the reading at sample i is the
// field where the cart was `lag` samples before.
constexpr double kCountsPerSample = 10;

// A 400-sample pass covers counts 0 to 3990 and so the centres of all three bumps. The strongest,
// 400 high at count 1500, is the one PeakCount finds; a pass of 200 samples ends at 1990 and
// contains the centre of that bump alone.
double Field(double count) {
  const auto bump = [](double x, double at, double width, double height) {
    return height * std::exp(-((x - at) / width) * ((x - at) / width));
  };
  return bump(count, 1500, 60, 400) + bump(count, 2600, 120, -250) + bump(count, 3300, 40, 150);
}

PassSignal SyntheticPass(int profile, double lag, int samples) {
  PassSignal pass;
  pass.profile = profile;
  const bool up = profile % 2 == 0;
  for (int i = 0; i < samples; ++i) {
    // Both directions cover the same counts; a back pass starts at (samples - 1) * 10 and runs
    // down to 0.
    const double at = up ? i * kCountsPerSample : (samples - 1 - i) * kCountsPerSample;
    const double step = up ? kCountsPerSample : -kCountsPerSample;
    pass.count.push_back(std::round(at));
    // `step` carries the sign of travel, so the lag reaches back along the way driven. With a lag
    // of 3, the bump at 1500 is recorded at count 1530 going up and at 1470 coming back.
    pass.signal.push_back(Field(at - lag * step));
  }
  return pass;
}

// Count of the strongest reading of a pass after its readings are moved back by `lag`.
double PeakCount(const PassSignal& pass, double lag) {
  const int samples = static_cast<int>(pass.count.size());
  // Starts below any reading of a pass, so an all-negative pass still has a strongest one. The
  // result is 0 when no reading can be placed.
  double best = -1e300, where = 0;
  for (int i = 0; i < samples; ++i) {
    const auto at = LaggedSampleOf(i, lag, samples);
    // A reading moved off the end of the pass has no count, so it cannot be the peak.
    if (!at) continue;
    const double count = static_cast<double>(
        InterpolateCount(static_cast<std::int32_t>(pass.count[at->before]),
                         static_cast<std::int32_t>(pass.count[at->after]), at->fraction));
    if (pass.signal[i] > best) {
      best = pass.signal[i];
      where = count;
    }
  }
  return where;
}

TEST(LagEstimate, RecoversAKnownLagAndLinesUpThePeaks) {
  const double trueLag = 3;
  std::vector<PassSignal> passes;
  // The passes are given out of order. Three pairs, 0/1, 1/2 and 2/3, come out only by going by
  // profile number; neighbours in this vector would be 3/0, 0/2 and 2/1, and 0/2 runs the same
  // way.
  for (const int profile : {3, 0, 2, 1}) passes.push_back(SyntheticPass(profile, trueLag, 400));
  const LagEstimate estimate = EstimateLag(passes);
  ASSERT_TRUE(estimate.lag) << estimate.reason;
  EXPECT_NEAR(*estimate.lag, trueLag, 0.5);
  EXPECT_EQ(estimate.pairs, 3);
  EXPECT_GT(estimate.peak, 0.95);
  EXPECT_GT(estimate.sharpness, 0);

  // Before the correction the anomaly lies 2 * lag samples apart on opposite passes; after it,
  // within a sample.
  const PassSignal& up = passes[1];    // profile 0
  const PassSignal& back = passes[3];  // profile 1
  // Peaks at 1530 and 1470 lie 60 counts apart, which is 2 * 3 samples * 10 counts, with one
  // sample of tolerance.
  EXPECT_NEAR(std::fabs(PeakCount(up, 0) - PeakCount(back, 0)), 2 * trueLag * kCountsPerSample,
              kCountsPerSample);
  EXPECT_LE(std::fabs(PeakCount(up, *estimate.lag) - PeakCount(back, *estimate.lag)),
            kCountsPerSample);
}

// A lag moves the anomaly in opposite senses on opposite passes but alike on passes of one
// direction, so a set without opposite passes says nothing about it. EstimateLag then returns no
// lag and gives a reason.
TEST(LagEstimate, NoEstimateWithoutOppositePasses) {
  const struct Case {
    const char* name;
    std::vector<int> profiles;
    bool sameWay;
  } cases[] = {
      {"a single pass", {0}, false},
      {"every pass the same way", {0, 2, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PassSignal> passes;
    for (const int p : c.profiles) passes.push_back(SyntheticPass(p, 3, 200));
    const LagEstimate estimate = EstimateLag(passes);
    EXPECT_FALSE(estimate.lag);
    EXPECT_FALSE(estimate.reason.empty());
  }
}

TEST(LagEstimate, PassesOverDifferentGroundGiveNoEstimate) {
  // Opposite passes that share no anomaly still have a best shift; a weak match must not be
  // applied to the run.
  PassSignal up = SyntheticPass(0, 0, 400);
  PassSignal back = SyntheticPass(1, 0, 400);
  // Keeps the counts of the back pass and replaces its signal by values that do not follow the
  // anomaly field.
  for (std::size_t i = 0; i < back.signal.size(); ++i)
    back.signal[i] = 300 * std::sin(0.37 * static_cast<double>(i)) *
                     std::cos(0.011 * static_cast<double>(i * i % 97));
  const LagEstimate estimate = EstimateLag({up, back});
  // The streamed text is evaluated only on failure, and then the lag holds a value to dereference.
  EXPECT_FALSE(estimate.lag) << "applied a lag of " << *estimate.lag;
  EXPECT_LT(estimate.peak, kLeastLagCorrelation);
  EXPECT_NE(estimate.reason.find("too weakly"), std::string::npos) << estimate.reason;
}

// A log of `n` samples whose sensor-1 readings are given per sample; the others read 7.
std::string LogWithSensor1(const std::vector<std::string>& sensor1) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < sensor1.size(); ++i) {
    // 12 sensors of 3 components, in sensor order, so indexes 0 to 2 are sensor 1.
    std::vector<std::string> readings(36, "7");
    readings[0] = readings[1] = readings[2] = sensor1[i];
    lines.push_back(DataLineCells("5530.0000", "3712.0000", std::to_string(100 + i), readings));
  }
  // Four readings passed in therefore make five data lines and a log of 4 samples.
  lines.push_back(DataLine(k3C, "5530.0000", "3712.0000", "999", "7"));  // uncounted last line
  return LogText(k3C, RunValuesLine("0", "2.5", "0"), lines);
}

// Every sensor of a log has its own spike, on component k % 3 at sample 3 + k: each is replaced
// and marked where it is, and nothing else in the log changes.
TEST(Despike, EverySensorOfALogOnItsOwn) {
  constexpr int kSamples = 20;
  auto background = [](int sample) { return 48000 + sample % 3 - 1; };
  // The spikes run from sample 3 for sensor index 0 to sample 14 for index 11, inside the 20
  // samples. No two sensors share a sample, so a mark put on the wrong sensor shows up.
  auto spiked = [](int sample, int sensor, int component) {
    return sample == 3 + sensor && component == sensor % 3;
  };
  std::vector<std::string> lines;
  for (int i = 0; i < kSamples; ++i) {
    std::vector<std::string> readings;
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < 3; ++c)
        readings.push_back(std::to_string(background(i) + (spiked(i, k, c) ? 900 : 0)));
    lines.push_back(DataLineCells("5530.0000", "3712.0000", std::to_string(100 + i), readings));
  }
  lines.push_back(DataLine(k3C, "5530.0000", "3712.0000", "999", "7"));  // uncounted last line
  SurveyTable table(CellsPerLine(k3C));
  LogHeader header;
  ASSERT_EQ(
      LoadSurveyBytes(LogText(k3C, RunValuesLine("0", "2.5", "0"), lines), k3C, table, header),
      LoadOutcome::Loaded);
  LogReadings readings(table, k3C);
  ASSERT_EQ(readings.Samples(), kSamples);
  // Parentheses and not braces: twelve counts of 1, one per sensor.
  EXPECT_EQ(DespikeReadings(readings, DespikeSettings{}), std::vector<std::size_t>(12, 1));
  for (int k = 0; k < kSensorCount; ++k) {
    SCOPED_TRACE(::testing::Message() << "sensor " << k + 1);
    for (int i = 0; i < kSamples; ++i) {
      // The state belongs to a sample and sensor, not to a component, so the mark alone does not
      // tell which of the three was replaced; the values below do.
      EXPECT_EQ((readings.State(i, k) & LogReadings::kSpike) != 0, i == 3 + k) << "sample " << i;
      for (int c = 0; c < 3; ++c) {
        if (spiked(i, k, c))
          EXPECT_NEAR(readings.Value(i, k, c), background(i), 2);
        else
          EXPECT_EQ(readings.Value(i, k, c), background(i))
              << "sample " << i << ", component " << c;
      }
    }
  }
}

// Each "0" takes the reading after it, going forward. In 5, 0, 0, 8, sample 1 takes the 0 of
// sample 2, then sample 2 takes the 8, leaving 5, 0, 8, 8. The last sample takes the one before
// instead: 5, 6, 7, 0 ends in 7, but in 5, 6, 0, 0 sample 2 has copied a 0 and sample 3 copies
// that.
TEST(UnrepairedReadings, AGapOfTwoOrMoreLeavesZeros) {
  // Repaired counts the readings whose "0" became a copied reading: a copy of "0" onto "0"
  // mends nothing.
  const struct Case {
    const char* name;
    std::vector<std::string> sensor1;
    std::size_t repaired, unrepaired;
    std::vector<int> unrepairedSamples;
  } cases[] = {
      {"no gap", {"5", "6", "7", "8"}, 0, 0, {}},
      {"a gap of one is mended", {"5", "0", "7", "8"}, 1, 0, {}},
      {"a gap of two leaves its first", {"5", "0", "0", "8"}, 1, 1, {1}},
      {"a gap of three leaves two", {"5", "0", "0", "0", "9"}, 1, 2, {1, 2}},
      {"a gap of one at the end takes the sample before", {"5", "6", "7", "0"}, 1, 0, {}},
      {"a gap of two at the end stays 0", {"5", "6", "0", "0"}, 0, 2, {2, 3}},
      {"a gap of two at the start", {"0", "0", "7", "8"}, 1, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyTable table(CellsPerLine(k3C));
    LogHeader header;
    LoadCounters counters;
    ASSERT_EQ(LoadSurveyBytes(LogWithSensor1(c.sensor1), k3C, table, header, nullptr, &counters),
              LoadOutcome::Loaded);
    EXPECT_EQ(counters.readingsRepaired, c.repaired);
    EXPECT_EQ(counters.repairedBySensor[0], c.repaired);
    EXPECT_EQ(counters.repairedBySensor[1], 0u);
    LogReadings readings(table, k3C);
    std::vector<int> unrepaired;
    for (int i = 0; i < readings.Samples(); ++i)
      if (readings.State(i, 0) & LogReadings::kUnrepaired) unrepaired.push_back(i);
    EXPECT_EQ(unrepaired, c.unrepairedSamples);
    // Returns the number left out per sensor. The series is read after this call and holds the
    // rest: 4 - 1 = 3 samples for a gap of two in the middle.
    EXPECT_EQ(readings.LeaveOutUnrepaired()[0], c.unrepaired);
    EXPECT_EQ(readings.SeriesSamples(0).size(), c.sensor1.size() - c.unrepaired);
  }
}

// Sensor 1 of a log: `frozen` runs of one repeated reading (first sample, length) in a
// series that changes every sample, and the gaps of "0" given.
std::vector<std::string> FrozenSeries(int samples, const std::vector<std::pair<int, int>>& frozen,
                                      const std::vector<std::pair<int, int>>& gaps = {}) {
  std::vector<std::string> series;
  // 7 is not a multiple of 11, so neighbours always differ and the longest run is 1. The values
  // end at 48010, so a run of 48100 cannot merge with them.
  for (int i = 0; i < samples; ++i) series.push_back(std::to_string(48000 + (i * 7) % 11));
  for (const auto& [first, length] : frozen)
    for (int i = first; i < first + length; ++i) series[i] = "48100";
  // Written after the frozen runs, so a gap can cut into one. First plus length must not exceed
  // `samples`.
  for (const auto& [first, length] : gaps)
    for (int i = first; i < first + length; ++i) series[i] = "0";
  return series;
}

TEST(RepairReport, SensorHealth) {
  // Neighbours differ by 2. The difference of two independent readings spreads sqrt(2) times as
  // wide as one reading, hence the division.
  EXPECT_DOUBLE_EQ(NoiseLevel({0, 2, 0, 2, 0}), 2 * kMadToSigma / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(NoiseLevel({5, 5, 5}), 0);
  SurveyTable table(CellsPerLine(k3C));
  LogHeader header;
  // The cases of 30 and 31 samples rest on this value; changing it stops the build here.
  static_assert(kFrozenSamples == 30);
  // In the gap case samples 10 to 52 are frozen and 30 to 32 read "0". Repair leaves 30 and 31 at
  // 0 and turns 32 into 48100, so the stretches are 10 to 29 (20 samples) and 32 to 52 (21),
  // neither over 30. A constant sensor counts as dead and not also as stuck, though its run of 100
  // is over the limit.
  const struct Case {
    const char* name;
    std::vector<std::string> sensor1;
    bool stuck, dead;
    std::size_t longestFrozen;
  } cases[] = {
      {"a live sensor", FrozenSeries(100, {}), false, false, 1},
      {"frozen for the threshold is not stuck", FrozenSeries(100, {{10, 30}}), false, false, 30},
      {"frozen for one sample more is stuck", FrozenSeries(100, {{10, 31}}), true, false, 31},
      {"frozen for 40 % of the log", FrozenSeries(100, {{30, 40}}), true, false, 40},
      {"two short stretches are not one long", FrozenSeries(100, {{5, 20}, {60, 20}}), false, false,
       20},
      // The gap's first two samples stay "0", its third is the next reading copied.
      {"a gap breaks a frozen stretch", FrozenSeries(100, {{10, 43}}, {{30, 3}}), false, false, 21},
      {"every reading the same is dead, not stuck", std::vector<std::string>(100, "4"), false, true,
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One table serves every case, so the expected figures hold only if a load replaces the lines
    // of the one before.
    ASSERT_EQ(LoadSurveyBytes(LogWithSensor1(c.sensor1), k3C, table, header), LoadOutcome::Loaded);
    const auto health = SensorHealthOf(LogReadings(table, k3C));
    EXPECT_EQ(health[0].stuck, c.stuck);
    EXPECT_EQ(health[0].dead, c.dead);
    EXPECT_EQ(health[0].longestFrozen, c.longestFrozen);
    EXPECT_TRUE(health[1].dead);  // every reading of sensor 2 is 7
    EXPECT_FALSE(health[1].stuck);
  }
}

// Runs the converter with `args` (separated by blanks; the test paths hold none); its
// standard error is kept in `dir`/err.txt. The exit status.
int Convert(const fs::path& dir, const std::string& args) {
  std::vector<std::string> split;
  std::istringstream words(args);
  // Extraction skips runs of blanks, so an empty option in a caller's string adds no empty
  // argument.
  for (std::string word; words >> word;) split.push_back(word);
  const RunResult r = RunConverter(split, dir);
  WriteFile(dir / "err.txt", r.err);
  return r.status;
}

// The report says which GPS placement the point files and the maps followed.
TEST(ProcessingConverter, ReportNamesThePlacements) {
  TempDir dir;
  const fs::path log = dir.Path() / "run.csv";
  WriteFile(log, LogWithSensor1({"5", "6", "7", "8", "9"}));
  // Without --geolocation the point files and the maps follow different placements; giving it sets
  // both to the one named.
  const struct Case {
    const char* options;
    const char* pointFiles;
    const char* maps;
    double headingWindow;
  } cases[] = {
      {"", "legacy", "true", 1.5},
      {"--geolocation true --heading-window 0", "true", "true", 0},
      {"--geolocation legacy", "legacy", "legacy", 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const fs::path report = dir.Path() / "report.json";
    ASSERT_EQ(
        Convert(dir.Path(), std::string("--variant 3c --output-dir ") + dir.Path().string() + " " +
                                c.options + " --report " + report.string() + " " + log.string()),
        0)
        << ReadFile(dir.Path() / "err.txt");
    const nlohmann::json placement = nlohmann::json::parse(ReadFile(report)).at("placement");
    EXPECT_EQ(placement.at("point_files"), c.pointFiles);
    EXPECT_EQ(placement.at("maps_and_gis"), c.maps);
    EXPECT_EQ(placement.at("heading_window_m").get<double>(), c.headingWindow);
  }
}

TEST(ProcessingConverter, MessagesOnBadInput) {
  TempDir dir;
  const fs::path log = dir.Path() / "short.csv";
  WriteFile(log, LogWithSensor1({"5", "6", "7", "8", "9"}));
  // Status 0 goes with a warning after which the run still succeeds, status 1 with options that
  // are refused. The log has 5 samples, so a lag of 12 and a window of 9 are both too long for it.
  const struct Case {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"--lag 12", 0, "short.csv: the lag of 12 samples is longer than the log (5 samples)"},
      {"--despike=9,4", 0,
       "short.csv: despiking skipped: the window of 9 samples is longer than the log (5 samples)"},
      {"--level-signals --level trimmed:60", 1, "from 0 to 50 (got '60')"},
      {"--level median", 1, "--level goes with --level-signals"},
      {"--level-per profile", 1, "--level-per goes with --level-signals, or with --detrend"},
      {"--level-per survey --detrend", 1, "--level-per survey goes with --level-signals"},
      {"--lag soon", 1, "--lag takes a number of samples or 'auto' (got 'soon')"},
      {"--despike=8", 1, "--despike: the window must be an odd number of samples"},
      {"--lag auto", 0, "no lag estimate (a single pass: no opposite passes to compare)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const int status =
        Convert(dir.Path(), std::string("--variant 3c --output-dir ") +
                                (dir.Path() / "out").string() + " " + c.args + " " + log.string());
    EXPECT_EQ(status, c.status);
    EXPECT_NE(ReadFile(dir.Path() / "err.txt").find(c.message), std::string::npos)
        << ReadFile(dir.Path() / "err.txt");
  }
}

TEST(ProcessingConverter, ReportAloneChangesNoOutputByte) {
  TempDir dir;
  const fs::path log = dir.Path() / "run.csv";
  WriteFile(log, LogWithSensor1({"5", "0", "0", "8", "9", "12", "7"}));
  for (const char* levels : {"", "--level-signals"}) {
    SCOPED_TRACE(levels);
    const std::string common = std::string("--variant 3c ") + levels + " " + log.string();
    ASSERT_EQ(Convert(dir.Path(), common + " --output-dir " + (dir.Path() / "plain").string()), 0);
    // Differs from the run before in the report option and the output directory alone, so a
    // difference between the files would come from reporting.
    ASSERT_EQ(Convert(dir.Path(), common + " --output-dir " + (dir.Path() / "reported").string() +
                                      " --report " + (dir.Path() / "r.json").string()),
              0);
    for (const std::string& name : ListNames(dir.Path() / "plain"))
      EXPECT_EQ(ReadFile(dir.Path() / "plain" / name), ReadFile(dir.Path() / "reported" / name))
          << name;
    // Searched as text with the blank after the colon, so a report written in compact form would
    // not match.
    const std::string report = ReadFile(dir.Path() / "r.json");
    // The gap's first sample took the "0" of its second: only the second was mended.
    EXPECT_NE(report.find("\"readings_repaired\": 1"), std::string::npos) << report;
    EXPECT_NE(report.find("\"unrepaired\": 1"), std::string::npos) << report;
  }
}

TEST(ProcessingConverter, SkippedUnrepairedReadingsAreNotPlaced) {
  TempDir dir;
  const fs::path log = dir.Path() / "run.csv";
  // Repair makes this 5, 0, 8, 8: sample 1 is the one reading of sensor 1 left out.
  WriteFile(log, LogWithSensor1({"5", "0", "0", "8"}));
  ASSERT_EQ(Convert(dir.Path(), "--variant 3c --skip-unrepaired --output-dir " +
                                    (dir.Path() / "out").string() + " " + log.string()),
            0);
  const std::string hx = ReadFile(dir.Path() / "out" / "ENC_HX_run.txt");
  // 4 samples of 12 sensors, one reading left out, and the caption line.
  EXPECT_EQ(std::count(hx.begin(), hx.end(), '\n'), 4 * 12 - 1 + 1);
  // A 0 at the end of a line could only be the unrepaired reading, as the other sensors read 7 and
  // sensor 1 has 5 and 8.
  EXPECT_EQ(hx.find(";0;\r\n"), std::string::npos);
}

}  // namespace
}  // namespace zelvane
