// The coverage of a survey: the covered ground, the survey's outline and the gaps inside it.
//
// The surveys are built here as the example cart drives them: twelve sensors 0.3 m apart, a
// reading every 0.1 m along the track, passes side by side 3.6 m apart (the last sensor of a
// pass 0.3 m from the first of the next). With the tolerance at the sensor spacing, the
// ground between two passes' nearest tracks is covered up to 0.3 m from each: a strip between
// tracks D apart is a gap D - 0.6 m wide. Expected widths and areas are worked out from that
// by hand beside each case; the raster's cell is 0.075 m.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "mapping/CoverageMap.h"
#include "mapping/GridError.h"

namespace zelvane {
namespace {

constexpr double kSpacing = 0.3;
constexpr double kPassWidth = 3.6;
constexpr double kStep = 0.1;
constexpr double kLength = 20.0;

CoverageSettings Settings() {
  CoverageSettings s;
  s.toleranceM = kSpacing;
  s.outlineRadiusM = 1.5 * kPassWidth;
  return s;
}

// Where pass p's track of sensor k is at along-track distance y (the lateral shift of a
// swerve), and whether the pass has a reading there.
struct Pass {
  double lengthM = kLength;
  std::function<double(double)> shift = [](double) { return 0.0; };
  std::function<bool(double)> readsAt = [](double) { return true; };
};

CoverageMap Survey(const std::vector<std::optional<Pass>>& passes,
                   const CoverageSettings& settings = Settings()) {
  CoverageMap map(settings);
  for (std::size_t p = 0; p < passes.size(); ++p) {
    if (!passes[p]) continue;  // a deleted pass
    const Pass& pass = *passes[p];
    for (int step = 0; step * kStep <= pass.lengthM + 1e-9; ++step) {
      const double y = step * kStep;
      if (!pass.readsAt(y)) continue;
      for (int k = 0; k < 12; ++k)
        map.Add(static_cast<double>(p) * kPassWidth + (k + 1) * kSpacing + pass.shift(y), y);
    }
  }
  return map;
}

std::vector<std::optional<Pass>> FullSurvey(int passes) {
  return std::vector<std::optional<Pass>>(static_cast<std::size_t>(passes), Pass{});
}

double RingArea(const CoverageRing& ring) {
  double twice = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const MetricPoint& a = ring[i];
    const MetricPoint& b = ring[(i + 1) % ring.size()];
    twice += a.xM * b.yM - b.xM * a.yM;
  }
  return twice / 2;
}

TEST(SquaredDistanceTransform, DistancesToTheNearestSourceCell) {
  // 5 x 3 cells, row-major; sources at (0, 0) and (4, 2).
  const std::vector<std::uint8_t> source = {1, 0, 0, 0, 0,  //
                                            0, 0, 0, 0, 0,  //
                                            0, 0, 0, 0, 1};
  const std::vector<float> expected = {0, 1, 4, 5, 4,  //
                                       1, 2, 5, 2, 1,  //
                                       4, 5, 4, 1, 0};
  EXPECT_EQ(SquaredDistanceTransform(source, 5, 3), expected);
}

TEST(SquaredDistanceTransform, NoSourceLeavesEveryCellFar) {
  const std::vector<float> d = SquaredDistanceTransform(std::vector<std::uint8_t>(6, 0), 3, 2);
  for (float v : d) EXPECT_TRUE(std::isinf(v));
}

TEST(CoverageSpacing, MedianSpacingAndSwathOfTheLateralOffsets) {
  const struct {
    std::vector<double> offsets;
    std::optional<double> spacing;
    double swath;
  } cases[] = {
      {{0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.7, 3.0, 3.3, 3.6}, 0.3, 3.6},
      // A stacked pair counts once; gaps 0.5, 0.5, 1.0: median 0.5, spread 2.0.
      {{0.0, 0.5, 0.5, 1.0, 2.0}, 0.5, 2.5},
      // Gaps 0.2 and 0.4: the mean of the two middle ones.
      {{1.0, 1.2, 1.6}, 0.3, 0.9},
      {{0.7, 0.7}, std::nullopt, 0.0},
  };
  for (const auto& c : cases) {
    const std::optional<double> spacing = MedianLateralSpacing(c.offsets);
    ASSERT_EQ(spacing.has_value(), c.spacing.has_value());
    if (spacing) {
      EXPECT_NEAR(*spacing, *c.spacing, 1e-12);
    }
    EXPECT_NEAR(SwathWidth(c.offsets), c.swath, 1e-12);
  }
}

TEST(Coverage, CompleteSurveyHasNoGap) {
  const CoverageResult result = Survey(FullSurvey(6)).Compute();
  EXPECT_TRUE(result.gaps.empty());
  EXPECT_DOUBLE_EQ(result.percent, 100.0);
  // 6 passes: tracks from 0.3 to 21.6 m, covered 0.3 m beyond them: 21.9 x 20.6 m.
  EXPECT_NEAR(result.outlineM2, 21.9 * 20.6, 0.03 * 21.9 * 20.6);
  EXPECT_EQ(result.readings, 6u * 201u * 12u);
}

TEST(Coverage, NoGapInventedWhereTheTracksWander) {
  // Each pass wanders 0.2 m either way along smooth waves of its own: neighbouring tracks stay
  // within 0.7 m, less than twice the tolerance, so the ground stays covered.
  std::vector<std::optional<Pass>> passes = FullSurvey(6);
  for (std::size_t p = 0; p < passes.size(); ++p)
    passes[p]->shift = [p](double y) {
      return 0.2 * std::sin(0.7 * y + 1.3 * static_cast<double>(p));
    };
  const CoverageResult result = Survey(passes).Compute();
  EXPECT_TRUE(result.gaps.empty());
}

TEST(Coverage, NoGapInventedWhereTheCartStood) {
  // The cart stands 50 s on pass 3 at y = 10 m, its readings wandering 5 cm about the spot: a
  // pile of readings, no gap before or after it.
  CoverageMap map = Survey(FullSurvey(6));
  for (int i = 0; i < 500; ++i)
    for (int k = 0; k < 12; ++k)
      map.Add(3 * kPassWidth + (k + 1) * kSpacing + 0.05 * std::sin(i * 0.37),
              10.0 + 0.05 * std::cos(i * 0.53));
  const CoverageResult result = map.Compute();
  EXPECT_TRUE(result.gaps.empty());
  EXPECT_DOUBLE_EQ(result.percent, 100.0);
}

TEST(Coverage, NoGapInventedAtRaggedEnds) {
  // The passes end 0.8 m apart in turn (20.0, 19.2, 20.0, ...), and one sensor of every pass
  // reads 0.4 m less far: the outline closes over the shallow bays at the survey's end, which
  // are not ground left out.
  std::vector<std::optional<Pass>> passes = FullSurvey(8);
  for (std::size_t p = 1; p < passes.size(); p += 2) passes[p]->lengthM = 19.2;
  CoverageMap map = Survey(passes);
  for (std::size_t p = 0; p < passes.size(); ++p)
    for (double y = passes[p]->lengthM + kStep; y <= passes[p]->lengthM + 0.4 + 1e-9; y += kStep)
      map.Add(static_cast<double>(p) * kPassWidth + 6 * kSpacing, y);
  const CoverageResult result = map.Compute();
  EXPECT_TRUE(result.gaps.empty());
  EXPECT_LT(result.percent, 100.0);
}

TEST(Coverage, PassStoppedShortOfTheEndIsAGap) {
  // Pass 3 of 7 stops 3 m before the others: a bay 3.3 m wide reaching 3 m in, its widest
  // circle 1.65 m (more than three tolerances) inside.
  std::vector<std::optional<Pass>> passes = FullSurvey(7);
  passes[3]->lengthM = 17.0;
  const CoverageResult result = Survey(passes).Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  EXPECT_NEAR(result.gaps[0].widthM, 3.0, 0.35);
  EXPECT_GT(result.gaps[0].widest.yM, 17.3);
}

TEST(Coverage, DeletedPassIsOneGapAsWideAsTheStripLeft) {
  // Pass 3 deleted: pass 2's last track at 10.8 m, pass 4's first at 14.7 m. The strip 3.9 m
  // between them less 0.3 m covered either side: 3.3 m wide, 20.6 m long (the covered ends),
  // less the closing's shallow arcs at both ends.
  std::vector<std::optional<Pass>> passes = FullSurvey(7);
  passes[3].reset();
  const CoverageResult result = Survey(passes).Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  const CoverageGap& gap = result.gaps[0];
  EXPECT_NEAR(gap.widthM, 3.3, 2 * 0.075);
  EXPECT_NEAR(gap.areaM2, 3.3 * 20.6, 0.04 * 3.3 * 20.6);
  EXPECT_NEAR(gap.widest.xM, 12.75, 0.1);
  EXPECT_GT(gap.widest.yM, 0.0);
  EXPECT_LT(gap.widest.yM, 20.0);
  // The polygon: one ring, counter-clockwise, enclosing the gap's cells exactly.
  ASSERT_EQ(gap.rings.size(), 1u);
  EXPECT_NEAR(RingArea(gap.rings[0]), gap.areaM2, 1e-6);
  // Beside it, at most a few cells where the closing meets the covered corners.
  EXPECT_NEAR(result.uncoveredM2, gap.areaM2, 0.1);
  // The outline: tracks from 0.3 to 25.2 m, 25.5 x 20.6 m.
  EXPECT_NEAR(result.percent, 100.0 * (1 - 3.3 * 20.6 / (25.5 * 20.6)), 0.5);
}

TEST(Coverage, TwoDeletedPassesSideBySideAreOneGap) {
  // Passes 2 and 3 deleted: tracks at 7.2 and 14.7 m, a strip 7.5 - 0.6 = 6.9 m wide, within
  // twice the outline radius (10.8 m).
  std::vector<std::optional<Pass>> passes = FullSurvey(7);
  passes[2].reset();
  passes[3].reset();
  const CoverageResult result = Survey(passes).Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  EXPECT_NEAR(result.gaps[0].widthM, 6.9, 2 * 0.075);
}

TEST(Coverage, SwerveLeavesALensBesideTheNeighbour) {
  // Pass 3 swerves 1.5 m away from pass 2 (over pass 4's ground): out from y = 4 to 7 m,
  // 1.5 m out to 13 m, back by 16 m. There the tracks are 0.3 + 1.5 = 1.8 m apart: a gap
  // 1.2 m wide.
  std::vector<std::optional<Pass>> passes = FullSurvey(6);
  passes[3]->shift = [](double y) {
    if (y < 4 || y > 16) return 0.0;
    if (y < 7) return 1.5 * (y - 4) / 3;
    if (y > 13) return 1.5 * (16 - y) / 3;
    return 1.5;
  };
  const CoverageResult result = Survey(passes).Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  const CoverageGap& gap = result.gaps[0];
  EXPECT_NEAR(gap.widthM, 1.2, 2 * 0.075);
  // Between pass 2's last track (10.8 m) and pass 3's first (12.6 m).
  EXPECT_NEAR(gap.widest.xM, 11.7, 0.1);
  EXPECT_GT(gap.widest.yM, 7.0);
  EXPECT_LT(gap.widest.yM, 13.0);
  ASSERT_EQ(gap.rings.size(), 1u);
  EXPECT_NEAR(RingArea(gap.rings[0]), gap.areaM2, 1e-6);
}

TEST(Coverage, PassStoppedHalfWayLeavesTheRestOfItsStrip) {
  // Pass 3 stops at y = 10 m of 20: its strip from 10.3 m (covered 0.3 m past the last
  // reading) to the survey's end at 20.3 m, 3.9 - 0.6 = 3.3 m wide between the neighbours.
  std::vector<std::optional<Pass>> passes = FullSurvey(7);
  passes[3]->lengthM = 10.0;
  const CoverageResult result = Survey(passes).Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  const CoverageGap& gap = result.gaps[0];
  EXPECT_NEAR(gap.widthM, 3.3, 2 * 0.075);
  EXPECT_NEAR(gap.areaM2, 3.3 * 10.0, 0.06 * 3.3 * 10.0);
  EXPECT_GT(gap.widest.yM, 10.3);
}

TEST(Coverage, DataLostMidPassIsAGapBetweenItsEnds) {
  // Pass 3 reads nothing from y = 8 to 12 m (the cart went on, the log did not): its last
  // reading before at 7.9 m, its next at 12.1 m, so 8.2 to 11.8 m along is not covered, 3.3 m
  // across as for a deleted pass: the widest circle is 3.3 m across.
  std::vector<std::optional<Pass>> passes = FullSurvey(7);
  passes[3]->readsAt = [](double y) { return y < 7.95 || y > 12.05; };
  const CoverageResult result = Survey(passes).Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  const CoverageGap& gap = result.gaps[0];
  EXPECT_NEAR(gap.widthM, 3.3, 2 * 0.075);
  EXPECT_NEAR(gap.areaM2, 3.3 * 3.6, 0.1 * 3.3 * 3.6);
}

TEST(Coverage, StripNarrowerThanTheToleranceIsNotListed) {
  // Every pass 0.8 m wider apart than the cart: tracks 1.1 m apart, strips 0.5 m wide
  // between passes. Listed only from 0.6 m.
  CoverageSettings settings = Settings();
  settings.minGapWidthM = 0.6;
  CoverageMap map(settings);
  for (int p = 0; p < 4; ++p)
    for (int step = 0; step * kStep <= kLength + 1e-9; ++step)
      for (int k = 0; k < 12; ++k)
        map.Add(p * (kPassWidth + 0.8) + (k + 1) * kSpacing, step * kStep);
  const CoverageResult result = map.Compute();
  EXPECT_TRUE(result.gaps.empty());
  // Three strips 0.5 m wide, 20.6 m long, not covered.
  EXPECT_NEAR(result.uncoveredM2, 3 * 0.5 * 20.6, 0.25 * 3 * 0.5 * 20.6);
  EXPECT_LT(result.percent, 100.0);
  // Listed from about the tolerance, each strip is a gap.
  settings.minGapWidthM.reset();
  CoverageMap listed(settings);
  for (int p = 0; p < 4; ++p)
    for (int step = 0; step * kStep <= kLength + 1e-9; ++step)
      for (int k = 0; k < 12; ++k)
        listed.Add(p * (kPassWidth + 0.8) + (k + 1) * kSpacing, step * kStep);
  const CoverageResult strips = listed.Compute();
  ASSERT_EQ(strips.gaps.size(), 3u);
  for (const CoverageGap& gap : strips.gaps) EXPECT_NEAR(gap.widthM, 0.5, 2 * 0.075);
}

TEST(Coverage, CoveredIslandIsAHoleOfTheGap) {
  // Pass 3 deleted, but one sensor read a stretch of it from y = 9 to 11 m: an island 0.6 m
  // wide and 2.6 m long with round ends (1.2 + 0.28 m^2) covered inside the gap, its hole.
  std::vector<std::optional<Pass>> passes = FullSurvey(7);
  passes[3].reset();
  CoverageMap map = Survey(passes);
  for (double y = 9.0; y <= 11.0 + 1e-9; y += kStep) map.Add(12.6, y);
  const CoverageResult result = map.Compute();
  ASSERT_EQ(result.gaps.size(), 1u);
  const CoverageGap& gap = result.gaps[0];
  ASSERT_EQ(gap.rings.size(), 2u);
  EXPECT_GT(RingArea(gap.rings[0]), 0.0);
  EXPECT_LT(RingArea(gap.rings[1]), 0.0);
  EXPECT_NEAR(-RingArea(gap.rings[1]), 1.48, 0.15);
  EXPECT_NEAR(RingArea(gap.rings[0]) + RingArea(gap.rings[1]), gap.areaM2, 1e-6);
}

TEST(Coverage, NoReadingNoCoverage) {
  CoverageMap map(Settings());
  map.Add(std::numeric_limits<double>::quiet_NaN(), 1.0);
  const CoverageResult result = map.Compute();
  EXPECT_EQ(result.readings, 0u);
  EXPECT_EQ(result.outlineM2, 0.0);
  EXPECT_EQ(result.percent, 0.0);
}

TEST(Coverage, LargeSurveyIsComputedOnACoarserCell) {
  // 30 passes of 600 m: 108 x 600 m at 0.075 m would pass the raster's budget; the cell
  // doubles until it fits, and the deleted pass is still found: across the frame's origin
  // too (negative cell indices). Pass 14 from 50.7 to 54.0 m, less 300 m.
  for (const double shiftM : {0.0, -300.0}) {
    SCOPED_TRACE(shiftM);
    CoverageMap map(Settings());
    for (int p = 0; p < 30; ++p) {
      if (p == 14) continue;
      for (int step = 0; step * kStep <= 600.0; ++step)
        for (int k = 0; k < 12; ++k)
          map.Add(p * kPassWidth + (k + 1) * kSpacing + shiftM, step * kStep + shiftM);
    }
    const CoverageResult result = map.Compute();
    EXPECT_DOUBLE_EQ(result.cellM, 0.15);
    ASSERT_EQ(result.gaps.size(), 1u);
    EXPECT_NEAR(result.gaps[0].widthM, 3.3, 2 * result.cellM);
    EXPECT_NEAR(result.gaps[0].widest.xM, 52.35 + shiftM, 0.2);
  }
}

TEST(Coverage, RefusesSettingsThatAreNotPositive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double bad : {0.0, -1.0, nan}) {
    CoverageSettings s = Settings();
    s.toleranceM = bad;
    EXPECT_THROW(CoverageMap{s}, std::invalid_argument);
    s = Settings();
    s.outlineRadiusM = bad;
    EXPECT_THROW(CoverageMap{s}, std::invalid_argument);
  }
}

TEST(CoverageText, ToleranceTextsAndTheSummaryLine) {
  EXPECT_DOUBLE_EQ(ParseCoverageTolerance("0.3"), 0.3);
  EXPECT_DOUBLE_EQ(ParseCoverageTolerance("2"), 2.0);
  for (const char* bad : {"0", "-0.5", "0x1p-2", "inf", "nan", "", "0,3", "1 m"})
    EXPECT_THROW(ParseCoverageTolerance(bad), GridOptionError) << bad;

  CoverageResult complete;
  complete.percent = 100;
  CoverageResult oneGap;
  oneGap.percent = 87.06;
  oneGap.gaps.resize(1);
  oneGap.gaps[0].widthM = 3.3;
  CoverageResult twoGaps = oneGap;
  twoGaps.percent = 97.449;
  twoGaps.gaps.resize(2);
  twoGaps.gaps[1].widthM = 1.2;
  const struct {
    const CoverageResult* gps;
    const CoverageResult* enc;
    const char* text;
  } cases[] = {
      {&twoGaps, &oneGap,
       "coverage: GPS 97.4 % (2 gaps, widest 3.3 m), encoder 87.1 % (1 gap 3.3 m wide)"},
      {nullptr, &complete, "coverage: encoder 100.0 % (no gap)"},
      {&complete, nullptr, "coverage: GPS 100.0 % (no gap)"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CoverageSummaryText(c.gps, c.enc), c.text);
}

}  // namespace
}  // namespace zelvane
