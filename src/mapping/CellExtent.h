#pragma once
// The cells a grid covers, as cell indices (those of SurveyGrid::CellOf, CellLattice.h),
// and the integer factor by which its cell must grow for the grid to fit a memory budget.

#include <cstdint>

namespace zelvane {

// Cells a finished grid may hold: 32 million cells of a float mean and a 32-bit count are
// 256 MB, about what a 10^6-sample log itself takes.
constexpr std::uint64_t kGridCellBudget = 32'000'000;

// floor(a / b) for b > 0, also for negative a (C++ division truncates toward zero).
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Inclusive bounds of the occupied cells. Indices stay within +-2^52, so the spans below do
// not overflow.
struct CellExtent {
  std::int64_t minColumn = 0;
  std::int64_t maxColumn = 0;
  std::int64_t minRow = 0;
  std::int64_t maxRow = 0;

  std::uint64_t Columns() const { return static_cast<std::uint64_t>(maxColumn - minColumn) + 1; }
  std::uint64_t Rows() const { return static_cast<std::uint64_t>(maxRow - minRow) + 1; }
  // Columns x rows, exact even for extents of 2^53 x 2^53 cells.
  unsigned __int128 Cells() const { return static_cast<unsigned __int128>(Columns()) * Rows(); }
  bool FitsIn(std::uint64_t cellBudget) const { return Cells() <= cellBudget; }
  // The extent in cells `factor` times as wide: a coarse cell gathers factor x factor cells.
  CellExtent Coarsened(std::int64_t factor) const {
    return {FloorDiv(minColumn, factor), FloorDiv(maxColumn, factor), FloorDiv(minRow, factor),
            FloorDiv(maxRow, factor)};
  }
};

// The smallest growth factor found that makes the extent fit the budget: 1 when it fits
// already. The cell count is nearly but not strictly monotonic in the factor (where cell
// boundaries fall matters), so the search is a doubling and then a bisection, and the factor
// it returns always fits. cellBudget must be at least 4: any extent fits in 2 x 2 cells of a
// factor of 2^54.
std::int64_t GrowthFactor(const CellExtent& extent, std::uint64_t cellBudget);

}  // namespace zelvane
