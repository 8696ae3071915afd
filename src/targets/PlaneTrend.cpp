#include "targets/PlaneTrend.h"

#include <Eigen/Dense>
#include <cmath>
#include <vector>

#include "targets/RobustSpread.h"

namespace zelvane::targets {
namespace {

// Least squares of the cells `keep` admits, in coordinates centred on the grid so that the
// normal equations stay well conditioned on grids thousands of cells wide.
template <typename Keep>
Plane FitPlane(std::span<const float> values, std::size_t columns, std::size_t rows, Keep&& keep) {
  const double cx = 0.5 * static_cast<double>(columns - 1);
  const double cy = 0.5 * static_cast<double>(rows - 1);
  Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
  Eigen::Vector3d right = Eigen::Vector3d::Zero();
  for (std::size_t row = 0; row < rows; ++row) {
    for (std::size_t column = 0; column < columns; ++column) {
      const float value = values[row * columns + column];
      if (!std::isfinite(value) || !keep(column, row, value)) continue;
      const Eigen::Vector3d basis(1.0, static_cast<double>(column) - cx,
                                  static_cast<double>(row) - cy);
      normal.noalias() += basis * basis.transpose();
      right += basis * static_cast<double>(value);
    }
  }
  if (normal(0, 0) == 0) return {};
  const Eigen::Vector3d mean(right(0) / normal(0, 0), 0, 0);
  Eigen::Vector3d solution = mean;
  // Cells on one line leave the matrix singular: the mean level then, without a tilt.
  const Eigen::FullPivLU<Eigen::Matrix3d> lu(normal);
  if (lu.rank() == 3) solution = lu.solve(right);
  return {solution(0) - solution(1) * cx - solution(2) * cy, solution(1), solution(2)};
}

}  // namespace

Plane FitRobustPlane(std::span<const float> values, std::size_t columns, std::size_t rows) {
  if (columns == 0 || rows == 0) return {};
  const Plane first = FitPlane(values, columns, rows, [](auto, auto, float) { return true; });
  std::vector<double> residuals;
  residuals.reserve(values.size());
  for (std::size_t row = 0; row < rows; ++row)
    for (std::size_t column = 0; column < columns; ++column)
      residuals.push_back(static_cast<double>(values[row * columns + column]) -
                          first.At(column, row));
  const RobustSpread spread = RobustSpreadOf(residuals);
  if (!(spread.sigma > 0)) return first;
  const double reach = 3 * spread.sigma;
  return FitPlane(values, columns, rows, [&](std::size_t column, std::size_t row, float value) {
    return std::fabs(static_cast<double>(value) - first.At(column, row) - spread.median) <= reach;
  });
}

}  // namespace zelvane::targets
