#include "targets/PickCandidates.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "targets/ProminentPeaks.h"
#include "targets/RobustSpread.h"

namespace zelvane::targets {
namespace {

// f(u, v) = a + b u + c v + d u^2 + e u v + g v^2 over the 3 x 3 cells u, v in {-1, 0, 1}
// (u east, v down the rows): the least-squares coefficients are a fixed mix of the nine values.
const Eigen::Matrix<double, 6, 9>& QuadraticFit() {
  static const Eigen::Matrix<double, 6, 9> fit = [] {
    Eigen::Matrix<double, 9, 6> design;
    for (int v = -1, n = 0; v <= 1; ++v)
      for (int u = -1; u <= 1; ++u, ++n) design.row(n) << 1, u, v, u * u, u * v, v * v;
    return Eigen::Matrix<double, 6, 9>(design.completeOrthogonalDecomposition().pseudoInverse());
  }();
  return fit;
}

// The top of the quadratic through the 3 x 3 cells around (column, row), in cells from its
// centre, within half a cell; the centre itself where a neighbour is blank or the surface has
// no top.
Eigen::Vector2d PeakOffset(const Grid& grid, std::size_t column, std::size_t row) {
  if (column == 0 || row == 0 || column + 1 >= grid.columns || row + 1 >= grid.rows) return {0, 0};
  Eigen::Matrix<double, 9, 1> values;
  for (int v = -1, n = 0; v <= 1; ++v) {
    for (int u = -1; u <= 1; ++u, ++n) {
      const float value = grid.MeanAt(column + u, row + v);
      if (!std::isfinite(value)) return {0, 0};
      values(n) = value;
    }
  }
  const Eigen::Matrix<double, 6, 1> c = QuadraticFit() * values;
  Eigen::Matrix2d hessian;
  hessian << 2 * c(3), c(4), c(4), 2 * c(5);
  // A top only where the surface curves down both ways.
  if (!(hessian(0, 0) < 0 && hessian.determinant() > 0)) return {0, 0};
  const Eigen::Vector2d top = hessian.inverse() * -Eigen::Vector2d(c(1), c(2));
  return top.cwiseMax(-0.5).cwiseMin(0.5);
}

// The picks kept, strongest first: each one closer than `radius` to a stronger kept one merges
// into it. Kept picks are looked up in square buckets of the radius's side.
std::vector<Candidate> Merged(std::vector<Candidate> picks, double radius) {
  std::stable_sort(picks.begin(), picks.end(), [](const Candidate& a, const Candidate& b) {
    return a.strengthNtPerM > b.strengthNtPerM;
  });
  if (!(radius > 0)) return picks;
  const auto key = [](std::int64_t bx, std::int64_t by) {
    return (static_cast<std::uint64_t>(bx) << 32) ^ static_cast<std::uint64_t>(by & 0xffffffff);
  };
  std::unordered_multimap<std::uint64_t, std::size_t> buckets;
  std::vector<Candidate> kept;
  for (const Candidate& pick : picks) {
    const auto bx = static_cast<std::int64_t>(std::floor(pick.xM / radius));
    const auto by = static_cast<std::int64_t>(std::floor(pick.yM / radius));
    bool merged = false;
    for (std::int64_t dx = -1; dx <= 1 && !merged; ++dx) {
      for (std::int64_t dy = -1; dy <= 1 && !merged; ++dy) {
        const auto [first, last] = buckets.equal_range(key(bx + dx, by + dy));
        for (auto it = first; it != last && !merged; ++it) {
          const Candidate& stronger = kept[it->second];
          merged = std::hypot(stronger.xM - pick.xM, stronger.yM - pick.yM) < radius;
        }
      }
    }
    if (merged) continue;
    buckets.emplace(key(bx, by), kept.size());
    kept.push_back(pick);
  }
  return kept;
}

}  // namespace

CandidatePicks PickCandidates(const Grid& analyticSignal, const PickOptions& options) {
  if (!(std::isfinite(options.mergeRadiusM) && options.mergeRadiusM >= 0))
    throw std::invalid_argument("the merge radius must be 0 or more metres");
  if (!(std::isfinite(options.noiseFactor) && options.noiseFactor >= 0))
    throw std::invalid_argument("the noise factor must be 0 or more");
  if (options.thresholdNtPerM && !std::isfinite(*options.thresholdNtPerM))
    throw std::invalid_argument("the pick threshold must be a finite number");

  const Grid& grid = analyticSignal;
  CandidatePicks result;
  std::vector<double> values(grid.mean.begin(), grid.mean.end());
  const RobustSpread noise = ClippedSpreadOf(values);
  values = {};
  result.noiseMedianNtPerM = noise.median;
  result.noiseSigmaNtPerM = noise.sigma;
  result.thresholdGiven = options.thresholdNtPerM.has_value();
  result.thresholdNtPerM =
      options.thresholdNtPerM.value_or(noise.median + options.noiseFactor * noise.sigma);

  if (!(options.prominence >= 0 && options.prominence <= 1))
    throw std::invalid_argument("the prominence must lie between 0 and 1");
  const double threshold = result.thresholdNtPerM;
  const double base = std::min(noise.median, threshold);
  const auto floor = static_cast<float>(base + (1 - options.prominence) * (threshold - base));
  std::vector<Candidate> picks;
  for (const Peak& peak : ProminentPeaks(grid, floor, base, options.prominence)) {
    if (!(peak.value > threshold)) continue;
    const Eigen::Vector2d offset = PeakOffset(grid, peak.column, peak.row);
    picks.push_back({grid.CentreX(peak.column) + offset.x() * grid.cellM,
                     grid.CentreY(peak.row) - offset.y() * grid.cellM, peak.value, peak.column,
                     peak.row});
  }
  result.candidates = Merged(std::move(picks), options.mergeRadiusM);
  return result;
}

}  // namespace zelvane::targets
