// Cells farther than the blanking distance from every reading are blanked; the rest keep the
// surface's value. The distance transform against a search of every block.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "mapping/BlankByDistance.h"

namespace zelvane {
namespace {

Grid Filled(std::size_t columns, std::size_t rows, double cellM) {
  Grid grid;
  grid.columns = columns;
  grid.rows = rows;
  grid.cellM = cellM;
  grid.westM = -3.0;
  grid.southM = 10.0;
  grid.mean.assign(columns * rows, 1.0f);
  return grid;
}

TEST(BlankByDistance, BlanksExactlyTheCellsFartherThanTheDistanceFromEveryBlock) {
  const struct {
    const char* what;
    std::size_t columns, rows;
    int blocks;
    double blankM;
  } cases[] = {
      {"a few blocks, a short reach", 40, 30, 5, 0.35},
      {"many blocks", 64, 48, 300, 0.2},
      {"a reach wider than the grid", 20, 20, 2, 10.0},
      {"one row", 50, 1, 3, 0.3},
      {"one column", 1, 50, 3, 0.3},
      {"zero reach: only the blocks' own cells", 30, 30, 40, 0.0},
  };
  std::mt19937 random(3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Grid grid = Filled(c.columns, c.rows, 0.1);
    std::vector<PlacedBlock> blocks;
    std::uniform_int_distribution<std::size_t> column(0, c.columns - 1), row(0, c.rows - 1);
    std::vector<bool> taken(c.columns * c.rows, false);
    for (int b = 0; b < c.blocks; ++b) {
      const std::size_t bc = column(random), br = row(random);
      if (taken[br * c.columns + bc]) continue;
      taken[br * c.columns + bc] = true;
      blocks.push_back({bc, br, grid.CentreX(bc), grid.CentreY(br)});
    }
    BlankByDistance(std::span<Grid>(&grid, 1), blocks, c.blankM);
    std::size_t wrong = 0, blanked = 0;
    for (std::size_t r = 0; r < c.rows; ++r)
      for (std::size_t k = 0; k < c.columns; ++k) {
        double nearest = INFINITY;
        for (const PlacedBlock& b : blocks)
          nearest = std::min(nearest, std::hypot(b.xM - grid.CentreX(k), b.yM - grid.CentreY(r)));
        const bool blank = std::isnan(grid.MeanAt(k, r));
        blanked += blank ? 1 : 0;
        // Distances a hair from the reach are left to rounding.
        if (std::fabs(nearest - c.blankM) > 1e-9 && blank != (nearest > c.blankM)) ++wrong;
      }
    EXPECT_EQ(wrong, 0u) << blanked << " blanked";
    for (const PlacedBlock& b : blocks) EXPECT_FALSE(std::isnan(grid.MeanAt(b.column, b.row)));
  }
}

TEST(BlankByDistance, ACellHoldingReadingsIsNeverBlank) {
  // One reading on the corner of its cell: half a diagonal from the centre, beyond a reach of
  // a third of the cell, yet the cell holds it.
  Grid grid = Filled(3, 3, 0.3);
  const PlacedBlock corner{1, 1, grid.CentreX(1) - 0.15, grid.CentreY(1) + 0.15};
  BlankByDistance(std::span<Grid>(&grid, 1), std::span<const PlacedBlock>(&corner, 1), 0.1);
  EXPECT_FALSE(std::isnan(grid.MeanAt(1, 1)));
  EXPECT_TRUE(std::isnan(grid.MeanAt(2, 2)));
}

TEST(BlankByDistance, MeasuresToTheBlocksMeanPlaceNotItsCellsCentre) {
  Grid grid = Filled(10, 1, 1.0);
  // The readings of cell 2 lie at its east edge: cell 4's centre is 1.55 m from them, 2 m
  // from the cell's centre.
  const PlacedBlock block{2, 0, grid.CentreX(2) + 0.45, grid.CentreY(0)};
  BlankByDistance(std::span<Grid>(&grid, 1), std::span<const PlacedBlock>(&block, 1), 1.6);
  const bool expected[] = {true, false, false, false, false, true, true, true, true, true};
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::isnan(grid.MeanAt(k, 0)), expected[k]);
  }
}

TEST(BlankByDistance, WithoutBlocksEveryCellIsBlank) {
  Grid grid = Filled(4, 3, 0.5);
  BlankByDistance(std::span<Grid>(&grid, 1), {}, 100.0);
  for (float value : grid.mean) EXPECT_TRUE(std::isnan(value));
}

}  // namespace
}  // namespace zelvane
