// Enhancement grids against the closed-form gradient of a buried vertical dipole's Hz: a wrong
// sign, a wrong wavenumber scale (cell size, non-square or odd grids), a trend left in or an
// edge that rings all move the derivatives away from the physics.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "SyntheticTargets.h"
#include "targets/EnhancementGrids.h"

namespace zelvane::targets {
namespace {

using testing::BuriedDipole;
using testing::SampledGrid;
using testing::VerticalDipoleHz;
using testing::VerticalDipoleHzGradient;

constexpr float kBlank = std::numeric_limits<float>::quiet_NaN();

struct GeometryCase {
  const char* what;
  std::size_t columns, rows;
  double cellM;
  double continuationM;
  std::size_t blankMargin;                   // blank cells around the covered rectangle
  double offsetNt, eastNtPerM, northNtPerM;  // a level and a regional trend added
};

const GeometryCase kGeometries[] = {
    {"square, 0.1 m cells, plain derivatives", 200, 200, 0.1, 0.0, 0, 0, 0, 0},
    {"odd and non-square, 0.075 m cells", 301, 187, 0.075, 0.0, 0, 0, 0, 0},
    {"0.25 m cells, continued 0.5 m", 97, 131, 0.25, 0.5, 0, 0, 0, 0},
    {"blank margin, level and trend", 240, 180, 0.1, 0.0, 25, 48600, 3.0, -2.0},
    {"wide cells, blank margin, trend, continued", 83, 77, 0.3, 0.3, 6, -1200, -1.5, 4.0},
};

// The source in the middle of the covered part, off the cell centres.
BuriedDipole SourceFor(const Grid& grid, double depthM) {
  return {grid.westM + 0.5 * grid.cellM * static_cast<double>(grid.columns) + 0.37 * grid.cellM,
          grid.southM + 0.5 * grid.cellM * static_cast<double>(grid.rows) - 0.21 * grid.cellM,
          depthM, 200};
}

Grid DipoleGrid(const GeometryCase& c, const BuriedDipole& source) {
  Grid grid = SampledGrid(c.columns, c.rows, c.cellM, 10.0, -4.0, [&](double x, double y) {
    return c.offsetNt + c.eastNtPerM * x + c.northNtPerM * y + VerticalDipoleHz(source, x, y);
  });
  for (std::size_t row = 0; row < grid.rows; ++row)
    for (std::size_t column = 0; column < grid.columns; ++column)
      if (row < c.blankMargin || column < c.blankMargin || row + c.blankMargin >= grid.rows ||
          column + c.blankMargin >= grid.columns)
        grid.mean[grid.Index(column, row)] = kBlank;
  return grid;
}

TEST(EnhancementGrids, MatchTheClosedFormGradientOfABuriedDipole) {
  for (const GeometryCase& c : kGeometries) {
    SCOPED_TRACE(c.what);
    Grid probe;
    probe.columns = c.columns, probe.rows = c.rows, probe.cellM = c.cellM;
    probe.westM = 10.0, probe.southM = -4.0;
    const double depthM = 0.8;
    const BuriedDipole source = SourceFor(probe, depthM);
    const Grid field = DipoleGrid(c, source);
    const EnhancementGrids grids = ComputeEnhancementGrids(field, {c.continuationM});

    // Continued upward by h, the field is the same source seen from h higher: the same moment,
    // its peak smaller by the cube of the depths' ratio.
    BuriedDipole seen = source;
    seen.depthM += c.continuationM;
    seen.peakNt *= std::pow(source.depthM / seen.depthM, 3);
    const double peakVd = VerticalDipoleHzGradient(seen, seen.xM, seen.yM).dz;
    ASSERT_GT(peakVd, 0);
    double worstVd = 0, worstAs = 0, worstTiltDeg = 0;
    std::size_t compared = 0;
    // Away from the covered part's edges by twice the source's depth.
    const auto inner = static_cast<std::size_t>(std::ceil(2 * seen.depthM / c.cellM));
    for (std::size_t row = 0; row < field.rows; ++row) {
      for (std::size_t column = 0; column < field.columns; ++column) {
        const std::size_t at = field.Index(column, row);
        if (std::isnan(field.mean[at])) {
          EXPECT_TRUE(std::isnan(grids.verticalDerivative.mean[at]));
          EXPECT_TRUE(std::isnan(grids.analyticSignal.mean[at]));
          EXPECT_TRUE(std::isnan(grids.tiltDeg.mean[at]));
          continue;
        }
        const std::size_t edge = c.blankMargin + inner;
        if (row < edge || column < edge || row + edge >= field.rows ||
            column + edge >= field.columns)
          continue;
        const testing::Gradient g =
            VerticalDipoleHzGradient(seen, field.CentreX(column), field.CentreY(row));
        const double horizontal = std::hypot(g.dx, g.dy);
        const double as = std::hypot(horizontal, g.dz);
        worstVd = std::max(worstVd, std::fabs(grids.verticalDerivative.mean[at] - g.dz));
        worstAs = std::max(worstAs, std::fabs(grids.analyticSignal.mean[at] - as));
        // The tilt only where the gradient stands clear of the round-off.
        if (as > 0.05 * peakVd)
          worstTiltDeg = std::max(
              worstTiltDeg, std::fabs(grids.tiltDeg.mean[at] -
                                      std::atan2(g.dz, horizontal) * 180 / 3.141592653589793));
        ++compared;
      }
    }
    EXPECT_GT(compared, 100u);
    EXPECT_LT(worstVd, 0.02 * peakVd);
    EXPECT_LT(worstAs, 0.02 * peakVd);
    EXPECT_LT(worstTiltDeg, 2.0);
  }
}

TEST(EnhancementGrids, PeakAndSignsSitOverTheSource) {
  for (const GeometryCase& c : kGeometries) {
    SCOPED_TRACE(c.what);
    Grid probe;
    probe.columns = c.columns, probe.rows = c.rows, probe.cellM = c.cellM;
    probe.westM = 10.0, probe.southM = -4.0;
    const BuriedDipole source = SourceFor(probe, 0.6);
    const Grid field = DipoleGrid(c, source);
    const EnhancementGrids grids = ComputeEnhancementGrids(field, {c.continuationM});
    const auto& as = grids.analyticSignal.mean;
    std::size_t top = 0;
    for (std::size_t at = 0; at < as.size(); ++at)
      if (!std::isnan(as[at]) && (std::isnan(as[top]) || as[at] > as[top])) top = at;
    const std::size_t column = top % field.columns, row = top / field.columns;
    EXPECT_LE(std::fabs(field.CentreX(column) - source.xM), c.cellM);
    EXPECT_LE(std::fabs(field.CentreY(row) - source.yM), c.cellM);
    // Above the source the field grows downward and the tilt stands near +90 degrees.
    EXPECT_GT(grids.verticalDerivative.mean[top], 0);
    EXPECT_GT(grids.tiltDeg.mean[top], 70);
    // Geometry and blanks as the input's.
    EXPECT_EQ(grids.analyticSignal.columns, field.columns);
    EXPECT_EQ(grids.tiltDeg.rows, field.rows);
    EXPECT_EQ(grids.verticalDerivative.cellM, field.cellM);
    EXPECT_EQ(grids.analyticSignal.westM, field.westM);
    EXPECT_EQ(grids.analyticSignal.southM, field.southM);
  }
}

TEST(EnhancementGrids, ALevelAndATrendAloneGiveFlatGrids) {
  Grid field =
      SampledGrid(150, 90, 0.1, 0, 0, [](double x, double y) { return 48600 + 5.0 * x - 3.0 * y; });
  // An outline that is not a rectangle: a notch out of one side.
  for (std::size_t row = 20; row < 50; ++row)
    for (std::size_t column = 0; column < 60; ++column)
      field.mean[field.Index(column, row)] = kBlank;
  const EnhancementGrids grids = ComputeEnhancementGrids(field, {0.0});
  float worst = 0;
  for (std::size_t at = 0; at < field.mean.size(); ++at)
    if (!std::isnan(field.mean[at]))
      worst = std::max(
          {worst, std::fabs(grids.verticalDerivative.mean[at]), grids.analyticSignal.mean[at]});
  EXPECT_LT(worst, 0.1f);  // nT/m: the round-off of floats near 48600; the trend's is 5.8
}

TEST(EnhancementGrids, EmptyAndBlankGridsAndBadOptions) {
  Grid empty;
  empty.cellM = 0.1;
  EXPECT_TRUE(ComputeEnhancementGrids(empty).analyticSignal.Empty());

  Grid blank = SampledGrid(7, 5, 0.1, 0, 0, [](double, double) { return kBlank; });
  const EnhancementGrids grids = ComputeEnhancementGrids(blank);
  ASSERT_EQ(grids.tiltDeg.mean.size(), 35u);
  for (const float value : grids.tiltDeg.mean) EXPECT_TRUE(std::isnan(value));

  Grid one = SampledGrid(1, 1, 0.1, 0, 0, [](double, double) { return 48000.0; });
  EXPECT_EQ(ComputeEnhancementGrids(one).analyticSignal.mean[0], 0.0f);

  Grid noCell = one;
  noCell.cellM = 0;
  EXPECT_THROW(ComputeEnhancementGrids(noCell), std::invalid_argument);
  EXPECT_THROW(ComputeEnhancementGrids(one, {-0.1}), std::invalid_argument);
}

}  // namespace
}  // namespace zelvane::targets
