#include "mapping/FinishGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "mapping/BlankByDistance.h"
#include "mapping/GapFill.h"
#include "mapping/GridError.h"
#include "mapping/MetresText.h"
#include "mapping/SurfaceGridder.h"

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

// The surface is solved on at least this many cells each way (GMT's surface refuses fewer).
constexpr std::size_t kSurfaceMinCells = 4;

// The block means of the cells with readings, at their readings' mean places, and their
// cells in the dense grid.
BlockMeans BlockMeansOf(std::span<const SurveyGrid> sources, const CellCentroids* centroids,
                        const CellExtent& extent, std::vector<PlacedBlock>& placed) {
  BlockMeans blocks;
  blocks.values.resize(sources.size());
  const CellLattice& lattice = sources[0].Lattice();
  SurveyGrid::ForEachOccupiedCellOfAll(sources, [&](std::int64_t column, std::int64_t row,
                                                    std::uint32_t readings, const double* sums) {
    const MetricPoint at = centroids != nullptr
                               ? centroids->Centroid(column, row, readings)
                               : MetricPoint{lattice.CentreM(column), lattice.CentreM(row)};
    blocks.xM.push_back(at.xM);
    blocks.yM.push_back(at.yM);
    for (std::size_t g = 0; g < sources.size(); ++g) blocks.values[g].push_back(sums[g] / readings);
    placed.push_back({static_cast<std::size_t>(column - extent.minColumn),
                      static_cast<std::size_t>(extent.maxRow - row), at.xM, at.yM});
  });
  return blocks;
}

// The surface gridder's values for every cell of `grids` (the means and counts already
// placed); false, with a note, when it cannot draw them and the mean gridder must.
bool InterpolateSurface(std::span<const SurveyGrid> sources, const CellCentroids* centroids,
                        const CellExtent& extent, std::span<Grid> grids) {
  const SurfaceInterpolator interpolate = RegisteredSurfaceInterpolator();
  std::string why;
  if (interpolate == nullptr)
    why = "the surface gridder is not available in this build";
  else if (grids[0].columns < kSurfaceMinCells || grids[0].rows < kSurfaceMinCells)
    why = "the readings cover less than " + std::to_string(kSurfaceMinCells) + " cells each way";
  if (!why.empty()) {
    for (Grid& grid : grids) grid.notes.push_back(why + ": cell means drawn");
    return false;
  }
  std::vector<PlacedBlock> placed;
  const BlockMeans blocks = BlockMeansOf(sources, centroids, extent, placed);
  const std::optional<double>& blankM = sources[0].Settings().blankM;
  // A cell grown coarser than the blanking distance holds readings up to half its diagonal
  // from its centre: it is never blanked for that.
  const double blank = std::max(blankM ? *blankM : kDefaultBlankCells * grids[0].cellM,
                                grids[0].cellM * std::sqrt(0.5));
  std::vector<std::string> notes;
  try {
    interpolate(blocks, grids, notes);
  } catch (const GridError& e) {
    // The surface failed on these readings: the maps still come, from the cells' means.
    PlaceCells(sources, extent, grids);
    for (Grid& grid : grids) grid.notes.push_back(std::string(e.what()) + ": cell means drawn");
    return false;
  }
  for (Grid& grid : grids) grid.gridder = Gridder::Surface;
  BlankByDistance(grids, placed, blank);
  for (Grid& grid : grids) grid.notes.insert(grid.notes.end(), notes.begin(), notes.end());
  return true;
}

}  // namespace

Grid FinishGrid(const SurveyGrid& accumulated, std::uint64_t cellBudget) {
  return std::move(FinishGrids(std::span<const SurveyGrid>(&accumulated, 1), cellBudget)[0]);
}

std::vector<Grid> FinishGrids(std::span<const SurveyGrid> tables, std::uint64_t cellBudget,
                              const CellCentroids* centroids, std::int64_t maxSideCells) {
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

  const std::int64_t budgetFactor = GrowthFactor(*extent, cellBudget);
  std::string grown;
  if (budgetFactor > 1) {
    const double grownCellM = finished.cellM * static_cast<double>(budgetFactor);
    const std::string passes = "grid of " + CountText(extent->Cells()) + " cells at " +
                               MetresText(finished.cellM) + " m passes the budget";
    if (first.Settings().cellFromUser)
      throw GridTooLarge(passes + " of " + CountText(cellBudget) + " cells; a cell of " +
                         MetresText(grownCellM) + " m fits");
    grown = passes + "; cell grown to " + MetresText(grownCellM) + " m";
  }
  // A picture shows no finer than its pixels: the surface, whose time grows with its cells, is
  // drawn no finer either.
  std::int64_t factor = budgetFactor;
  if (first.Settings().gridder == Gridder::Surface && maxSideCells > 0) {
    const std::int64_t longest = std::max(extent->Columns(), extent->Rows());
    std::int64_t picture = (longest + maxSideCells - 1) / maxSideCells;
    // A power of two up to a tile's side: the cells then nest in the tiles, and coarsening
    // moves whole tiles.
    if (picture > 1 && picture <= 64)
      picture = std::int64_t{1} << std::bit_width(static_cast<std::uint64_t>(picture - 1));
    factor = std::max(factor, picture);
  }
  std::vector<SurveyGrid> coarse;
  std::optional<CellCentroids> coarseCentroids;
  if (factor > 1) {
    for (const SurveyGrid& table : tables) coarse.push_back(table.Coarsened(factor));
    if (centroids != nullptr) {
      coarseCentroids = centroids->Coarsened(factor);
      centroids = &*coarseCentroids;
    }
    extent = extent->Coarsened(factor);
    finished.cellM = coarse[0].Settings().cellM;
    if (factor == budgetFactor) finished.notes.push_back(grown);
  }
  const std::span<const SurveyGrid> sources =
      coarse.empty() ? tables : std::span<const SurveyGrid>(coarse);

  finished.columns = static_cast<std::size_t>(extent->Columns());
  finished.rows = static_cast<std::size_t>(extent->Rows());
  finished.westM = sources[0].Lattice().EdgeM(extent->minColumn);
  finished.southM = sources[0].Lattice().EdgeM(extent->minRow);
  for (Grid& grid : grids) grid = finished;
  PlaceCells(sources, *extent, grids);

  if (first.Settings().gridder == Gridder::Surface &&
      InterpolateSurface(sources, centroids, *extent, grids)) {
    for (Grid& grid : grids) NoteIgnoredReadings(grid);
    return grids;
  }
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
