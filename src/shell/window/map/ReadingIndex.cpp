/*
 * Groups reading numbers by grid cell, so that the reading nearest a point is sought in at most
 * nine cells instead of the whole survey. The numbers sit in one packed array, with a start offset
 * per cell. Since only numbers are kept, Nearest must be given the same grid and readings the
 * index was built from.
 */
#include "shell/window/map/ReadingIndex.h"

#include <limits>

#include "render/MapGeometry.h"

namespace zelvane {
namespace {

constexpr std::uint32_t kOffGrid = std::numeric_limits<std::uint32_t>::max();

std::uint32_t CellNumber(const Grid& grid, double xM, double yM) {
  const std::optional<CellIndex> cell = CellAt(grid, xM, yM);
  return cell ? static_cast<std::uint32_t>(grid.Index(cell->column, cell->row)) : kOffGrid;
}

}  // namespace

ReadingIndex::ReadingIndex(const Grid& grid, const MapReadings& readings) {
  if (grid.Empty()) return;
  const std::size_t cells = grid.columns * grid.rows;
  cellStart_.assign(cells + 1, 0);
  std::vector<std::uint32_t> cellOf(readings.Size());
  for (std::size_t i = 0; i < readings.Size(); ++i) {
    cellOf[i] = CellNumber(grid, readings.XM(i), readings.YM(i));
    // Counted one slot late, so that the running sum below yields starts: cells with 2, 0 and 3
    // readings give 0, 2, 0, 3 and then 0, 2, 2, 5. The last entry is the total on the grid.
    if (cellOf[i] != kOffGrid) ++cellStart_[cellOf[i] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) cellStart_[c + 1] += cellStart_[c];
  readings_.resize(cellStart_[cells]);
  // A moving write position per cell; the starts themselves must stay unchanged for lookups.
  std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
  for (std::size_t i = 0; i < readings.Size(); ++i)
    if (cellOf[i] != kOffGrid) readings_[next[cellOf[i]]++] = static_cast<std::uint32_t>(i);
}

std::optional<std::size_t> ReadingIndex::Nearest(const Grid& grid, const MapReadings& readings,
                                                 double xM, double yM) const {
  const std::optional<CellIndex> centre = CellAt(grid, xM, yM);
  // A point off the grid, or an index built on an empty grid, has no answer.
  if (!centre || cellStart_.empty()) return std::nullopt;
  std::optional<std::size_t> best;
  double bestSquare = std::numeric_limits<double>::infinity();
  // The neighbours are needed because a point near a cell's edge may be closest to a reading
  // across it. Readings beyond them are not found, even when these cells are empty. Signed numbers
  // let column 0 step to -1 and be skipped.
  for (long dr = -1; dr <= 1; ++dr) {
    for (long dc = -1; dc <= 1; ++dc) {
      const long column = static_cast<long>(centre->column) + dc;
      const long row = static_cast<long>(centre->row) + dr;
      if (column < 0 || row < 0 || column >= static_cast<long>(grid.columns) ||
          row >= static_cast<long>(grid.rows))
        continue;
      const std::size_t cell =
          grid.Index(static_cast<std::size_t>(column), static_cast<std::size_t>(row));
      for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const std::size_t i = readings_[k];
        const double dx = readings.XM(i) - xM;
        const double dy = readings.YM(i) - yM;
        const double square = dx * dx + dy * dy;
        // Ties go to the earlier reading, so the answer does not depend on the cell order.
        if (square < bestSquare || (square == bestSquare && best && i < *best)) {
          bestSquare = square;
          best = i;
        }
      }
    }
  }
  return best;
}

}  // namespace zelvane
