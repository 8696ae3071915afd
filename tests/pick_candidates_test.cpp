// Candidates picked on the analytic signal of surveyed grids: dipoles found where they lie,
// one pick each, none on noise; the threshold, the merging and the sub-cell peak.
//
// The surveys are readings on tracks 0.3 m apart with 1 nT of noise, gridded by the mean
// gridder, then enhanced with the default continuation, as a run would draw them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SyntheticTargets.h"
#include "targets/EnhancementGrids.h"
#include "targets/PickCandidates.h"

namespace zelvane::targets {
namespace {

using testing::BuriedDipole;
using testing::SampledGrid;
using testing::SurveyedGrid;
using testing::VerticalDipoleHz;

CandidatePicks PicksOfSurvey(double widthM, double heightM,
                             const std::vector<BuriedDipole>& sources, std::uint64_t seed,
                             const PickOptions& options = {}) {
  const Grid field = SurveyedGrid(widthM, heightM, 1.0, seed, [&](double x, double y) {
    double value = 48000 + 0.4 * x - 0.7 * y;  // a level and a trend left in
    for (const BuriedDipole& s : sources) value += VerticalDipoleHz(s, x, y);
    return value;
  });
  return PickCandidates(ComputeEnhancementGrids(field).analyticSignal, options);
}

TEST(PickCandidates, FindsEachDipoleOnceWhereItLies) {
  const struct {
    double depthM, peakNt;
  } cases[] = {
      {0.3, 500}, {0.3, 25}, {0.5, 5}, {0.8, 500}, {0.8, 5},
      {1.0, 50},  {1.2, 5},  {1.5, 5}, {1.5, 500}, {1.5, 20},
  };
  std::uint64_t seed = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depthM) + " m, peak " + std::to_string(c.peakNt));
    const BuriedDipole source{10.43, 9.71, c.depthM, c.peakNt};
    const CandidatePicks picks = PicksOfSurvey(20, 20, {source}, ++seed);
    ASSERT_EQ(picks.candidates.size(), 1u);
    EXPECT_LT(std::hypot(picks.candidates[0].xM - source.xM, picks.candidates[0].yM - source.yM),
              0.2);
    EXPECT_GT(picks.candidates[0].strengthNtPerM, picks.thresholdNtPerM);
  }
}

TEST(PickCandidates, TwoSourcesThreeMetresApartGiveTwoPicks) {
  const std::vector<BuriedDipole> sources = {{8.0, 10.0, 1.0, 80}, {11.0, 10.0, 1.0, 30}};
  const CandidatePicks picks = PicksOfSurvey(20, 20, sources, 7);
  ASSERT_EQ(picks.candidates.size(), 2u);
  // Strongest first.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(
        std::hypot(picks.candidates[i].xM - sources[i].xM, picks.candidates[i].yM - sources[i].yM),
        0.2);
  }
}

TEST(PickCandidates, PureNoiseOverHalfAHectareGivesNone) {
  for (const std::uint64_t seed : {1, 2}) {
    SCOPED_TRACE(seed);
    const CandidatePicks picks = PicksOfSurvey(70.8, 70.8, {}, seed);
    EXPECT_TRUE(picks.candidates.empty());
    EXPECT_FALSE(picks.thresholdGiven);
    // The noise figures of the report: the background, not zero.
    EXPECT_GT(picks.noiseMedianNtPerM, 0.05);
    EXPECT_GT(picks.noiseSigmaNtPerM, 0.02);
    EXPECT_NEAR(picks.thresholdNtPerM,
                picks.noiseMedianNtPerM + kDefaultNoiseFactor * picks.noiseSigmaNtPerM, 1e-9);
  }
}

// Two narrow bumps of an analytic signal 0.8 m apart, a deep valley between them, off the cell
// centres.
Grid TwoBumps() {
  return SampledGrid(60, 40, 0.1, 0, 0, [](double x, double y) {
    const auto bump = [&](double cx, double cy, double height) {
      return height * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 0.02);
    };
    return 0.1 + bump(2.03, 2.04, 10) + bump(2.83, 2.04, 6);
  });
}

TEST(PickCandidates, ThresholdMergeRadiusAndSubCellPeak) {
  const struct {
    const char* what;
    PickOptions options;
    std::vector<double> xs;  // the picks' x, strongest first
  } cases[] = {
      {"given threshold, default merge radius: the weaker merged", {5.0}, {2.03}},
      {"given threshold, merge radius 0.5 m: both", {5.0, kDefaultNoiseFactor, 0.5}, {2.03, 2.83}},
      {"threshold above the weaker: one", {7.0, kDefaultNoiseFactor, 0.5}, {2.03}},
      {"threshold above both: none", {11.0}, {}},
  };
  const Grid grid = TwoBumps();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CandidatePicks picks = PickCandidates(grid, c.options);
    EXPECT_TRUE(picks.thresholdGiven);
    EXPECT_EQ(picks.thresholdNtPerM, *c.options.thresholdNtPerM);
    ASSERT_EQ(picks.candidates.size(), c.xs.size());
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      // The quadratic through the 3 x 3 cells finds the top between the cell centres.
      EXPECT_NEAR(picks.candidates[i].xM, c.xs[i], 0.02);
      EXPECT_NEAR(picks.candidates[i].yM, 2.04, 0.02);
    }
  }
}

TEST(PickCandidates, RefusesBadOptions) {
  const Grid grid = TwoBumps();
  PickOptions negativeRadius;
  negativeRadius.mergeRadiusM = -1;
  EXPECT_THROW(PickCandidates(grid, negativeRadius), std::invalid_argument);
  PickOptions infiniteThreshold;
  infiniteThreshold.thresholdNtPerM = INFINITY;
  EXPECT_THROW(PickCandidates(grid, infiniteThreshold), std::invalid_argument);
  PickOptions prominence;
  prominence.prominence = 1.5;
  EXPECT_THROW(PickCandidates(grid, prominence), std::invalid_argument);
}

}  // namespace
}  // namespace zelvane::targets
