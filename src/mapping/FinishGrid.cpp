#include "mapping/FinishGrid.h"

#include <limits>
#include <optional>
#include <string>

#include "mapping/GapFill.h"
#include "mapping/GridError.h"
#include "mapping/MetresText.h"

namespace zelvane {
namespace {

std::string Readings(std::uint64_t count) {
  return CountText(count) + (count == 1 ? " reading" : " readings");
}

void NoteIgnoredReadings(Grid& grid) {
  if (grid.ignoredNonFinite > 0)
    grid.notes.push_back(Readings(grid.ignoredNonFinite) +
                         " with a NaN or infinite coordinate ignored");
  if (grid.ignoredOutOfReach > 0)
    grid.notes.push_back(Readings(grid.ignoredOutOfReach) +
                         " too far from the origin for the cell size "
                         "(|coordinate / cell| beyond 2^52) ignored");
}

// Copies the means and counts of the cells with readings into the dense arrays.
void PlaceCells(const SurveyGrid& source, const CellExtent& extent, Grid& grid) {
  const std::size_t cells = grid.columns * grid.rows;
  grid.mean.assign(cells, std::numeric_limits<float>::quiet_NaN());
  grid.count.assign(cells, 0);
  // Plain pointers: stores through the vectors would make the compiler load their data
  // pointers again after every cell.
  float* const mean = grid.mean.data();
  std::uint32_t* const count = grid.count.data();
  const std::size_t columns = grid.columns;
  const std::int64_t maxRow = extent.maxRow;
  const std::int64_t minColumn = extent.minColumn;
  source.ForEachOccupiedCell(
      [=](std::int64_t column, std::int64_t row, const SurveyGrid::CellTotals& totals) {
        const auto denseRow = static_cast<std::size_t>(maxRow - row);  // row 0 north
        const auto denseColumn = static_cast<std::size_t>(column - minColumn);
        const std::size_t i = denseRow * columns + denseColumn;
        mean[i] = static_cast<float>(totals.sum / totals.count);
        count[i] = totals.count;
      });
}

}  // namespace

Grid FinishGrid(const SurveyGrid& accumulated, std::uint64_t cellBudget) {
  Grid grid;
  grid.readings = accumulated.Readings();
  grid.ignoredNonFinite = accumulated.IgnoredNonFinite();
  grid.ignoredOutOfReach = accumulated.IgnoredOutOfReach();
  grid.cellM = accumulated.Settings().cellM;

  std::optional<CellExtent> extent = accumulated.Extent();
  if (!extent) {
    grid.notes.push_back("no readings to grid: the grid is empty");
    NoteIgnoredReadings(grid);
    return grid;
  }

  const std::int64_t factor = GrowthFactor(*extent, cellBudget);
  std::optional<SurveyGrid> coarse;
  if (factor > 1) {
    const double grownCellM = grid.cellM * static_cast<double>(factor);
    const std::string passes = "grid of " + CountText(extent->Cells()) + " cells at " +
                               MetresText(grid.cellM) + " m passes the budget";
    if (accumulated.Settings().cellFromUser)
      throw GridTooLarge(passes + " of " + CountText(cellBudget) + " cells; a cell of " +
                         MetresText(grownCellM) + " m fits");
    coarse.emplace(accumulated.Coarsened(factor));
    extent = extent->Coarsened(factor);
    grid.cellM = coarse->Settings().cellM;
    grid.notes.push_back(passes + "; cell grown to " + MetresText(grid.cellM) + " m");
  }
  const SurveyGrid& source = coarse ? *coarse : accumulated;

  grid.columns = static_cast<std::size_t>(extent->Columns());
  grid.rows = static_cast<std::size_t>(extent->Rows());
  grid.westM = static_cast<double>(extent->minColumn) * grid.cellM;
  grid.southM = static_cast<double>(extent->minRow) * grid.cellM;
  PlaceCells(source, *extent, grid);

  const std::optional<double>& blankM = source.Settings().blankM;
  const double blankCells = blankM ? *blankM / grid.cellM : kDefaultBlankCells;
  if (blankCells > kMaxBlankCells)
    grid.notes.push_back("blanking distance of " + MetresText(*blankM) + " m held to " +
                         MetresText(kMaxBlankCells * grid.cellM) + " m (" +
                         MetresText(kMaxBlankCells) + " cells)");
  FillGaps(grid, blankCells);
  NoteIgnoredReadings(grid);
  return grid;
}

}  // namespace zelvane
