#pragma once
// The plane under a field grid: the offset and regional trend that sensor levels left in
// place and the survey's geology adds, fitted so that the targets' anomalies do not tilt it.

#include <cstddef>
#include <span>

namespace zelvane::targets {

// value ~ offset + perColumn * column + perRow * row (column and row as cell indices).
struct Plane {
  double offset = 0;
  double perColumn = 0;
  double perRow = 0;
  double At(std::size_t column, std::size_t row) const {
    return offset + perColumn * static_cast<double>(column) + perRow * static_cast<double>(row);
  }
};

// Least squares through the finite cells of a row-major grid, fitted again without the cells
// farther than three robust standard deviations from the first plane: anomalies cover a small
// part of a survey, and their tails must not tip the trend. NaN cells are blank. A flat plane at
// the mean when the finite cells do not span a plane (one row, one column); zero without any.
Plane FitRobustPlane(std::span<const float> values, std::size_t columns, std::size_t rows);

}  // namespace zelvane::targets
