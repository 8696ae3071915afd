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

// Copies the means of the cells with readings into the dense arrays of each grid, and their
// counts into the first grid's.
void PlaceCells(std::span<const SurveyGrid> sources, const CellExtent& extent,
                std::span<Grid> grids) {
  const std::size_t cells = grids[0].columns * grids[0].rows;
  // Plain pointers: stores through the vectors would make the compiler load their data
  // pointers again after every cell.
  float* mean[SurveyGrid::kMaxJointGrids] = {};
  for (std::size_t g = 0; g < grids.size(); ++g) {
    grids[g].mean.assign(cells, std::numeric_limits<float>::quiet_NaN());
    mean[g] = grids[g].mean.data();
  }
  grids[0].count.assign(cells, 0);  // the same for every grid: kept once
  std::uint32_t* const count = grids[0].count.data();
  const std::size_t tables = grids.size();
  const std::size_t columns = grids[0].columns;
  const std::int64_t maxRow = extent.maxRow;
  const std::int64_t minColumn = extent.minColumn;
  SurveyGrid::ForEachOccupiedCellOfAll(sources, [&](std::int64_t column, std::int64_t row,
                                                    std::uint32_t readings, const double* sums) {
    const auto denseRow = static_cast<std::size_t>(maxRow - row);  // row 0 north
    const auto denseColumn = static_cast<std::size_t>(column - minColumn);
    const std::size_t i = denseRow * columns + denseColumn;
    for (std::size_t g = 0; g < tables; ++g) mean[g][i] = static_cast<float>(sums[g] / readings);
    count[i] = readings;
  });
}

}  // namespace

Grid FinishGrid(const SurveyGrid& accumulated, std::uint64_t cellBudget) {
  return std::move(FinishGrids(std::span<const SurveyGrid>(&accumulated, 1), cellBudget)[0]);
}

std::vector<Grid> FinishGrids(std::span<const SurveyGrid> tables, std::uint64_t cellBudget) {
  std::vector<Grid> grids(tables.size());
  if (tables.empty()) return grids;
  const SurveyGrid& first = tables[0];
  Grid finished;  // what the grids share; the means are each grid's own
  finished.readings = first.Readings();
  finished.ignoredNonFinite = first.IgnoredNonFinite();
  finished.ignoredOutOfReach = first.IgnoredOutOfReach();
  finished.cellM = first.Settings().cellM;

  std::optional<CellExtent> extent = first.Extent();
  if (!extent) {
    finished.notes.push_back("no readings to grid: the grid is empty");
    NoteIgnoredReadings(finished);
    for (Grid& grid : grids) grid = finished;
    return grids;
  }

  const std::int64_t factor = GrowthFactor(*extent, cellBudget);
  std::vector<SurveyGrid> coarse;
  if (factor > 1) {
    const double grownCellM = finished.cellM * static_cast<double>(factor);
    const std::string passes = "grid of " + CountText(extent->Cells()) + " cells at " +
                               MetresText(finished.cellM) + " m passes the budget";
    if (first.Settings().cellFromUser)
      throw GridTooLarge(passes + " of " + CountText(cellBudget) + " cells; a cell of " +
                         MetresText(grownCellM) + " m fits");
    for (const SurveyGrid& table : tables) coarse.push_back(table.Coarsened(factor));
    extent = extent->Coarsened(factor);
    finished.cellM = coarse[0].Settings().cellM;
    finished.notes.push_back(passes + "; cell grown to " + MetresText(finished.cellM) + " m");
  }
  const std::span<const SurveyGrid> sources =
      coarse.empty() ? tables : std::span<const SurveyGrid>(coarse);

  finished.columns = static_cast<std::size_t>(extent->Columns());
  finished.rows = static_cast<std::size_t>(extent->Rows());
  finished.westM = static_cast<double>(extent->minColumn) * finished.cellM;
  finished.southM = static_cast<double>(extent->minRow) * finished.cellM;
  for (Grid& grid : grids) grid = finished;
  PlaceCells(sources, *extent, grids);

  const std::optional<double>& blankM = sources[0].Settings().blankM;
  const double blankCells = blankM ? *blankM / finished.cellM : kDefaultBlankCells;
  if (blankCells > kMaxBlankCells)
    for (Grid& grid : grids)
      grid.notes.push_back("blanking distance of " + MetresText(*blankM) + " m held to " +
                           MetresText(kMaxBlankCells * finished.cellM) + " m (" +
                           MetresText(kMaxBlankCells) + " cells)");
  FillGaps(grids, blankCells);
  for (Grid& grid : grids) NoteIgnoredReadings(grid);
  return grids;
}

}  // namespace zelvane
