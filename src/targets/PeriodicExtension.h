#pragma once
// A grid made ready for a discrete Fourier transform: its blank cells and a margin around it
// filled so that the periodic repetition the transform assumes has no step anywhere. Without
// it the steps at the grid's edges and the survey's outline ring through every derivative.

#include <cstddef>
#include <vector>

namespace zelvane::targets {

struct PeriodicExtension {
  std::size_t columns = 0;  // products of 2, 3, 5 and 7 only: sizes FFTW transforms fast
  std::size_t rows = 0;
  std::size_t columnOffset = 0;  // where the grid's cell (0, 0) lies in the extension
  std::size_t rowOffset = 0;
  std::vector<double> values;  // row-major, rows x columns
};

// The smallest size >= n whose only prime factors are 2, 3, 5 and 7 (1 for n <= 1).
std::size_t FourierFriendlySize(std::size_t n);

// `values` (row-major, columns x rows, NaN = blank, with its plane removed so that zero is its
// level) placed at least `taperCells` cells inside an extension; every blank cell, in the grid
// and around it, takes the value of the nearest finite cell, smoothed where neighbouring cells
// took different ones, and faded by a cosine to zero over `taperCells` cells away from the
// finite cells. All zeros where no cell is finite.
PeriodicExtension ExtendPeriodically(const std::vector<double>& values, std::size_t columns,
                                     std::size_t rows, std::size_t taperCells);

}  // namespace zelvane::targets
