#pragma once
// Fills the small gaps of a finished grid from the cells around them and blanks the cells far
// from any reading.
//
// Distances are in cells, between cell centres. A cell without readings whose nearest cell
// with readings lies within the fill radius (2 cells) takes the inverse-distance mean (weight
// 1/d^2) of the cells with readings within the fill radius. When the blanking distance
// reaches farther, the cells beyond the fill radius are filled outward in order of their
// distance to the readings, each from the cells already holding a value within the fill
// radius (widened until one is found); the work stays proportional to the cells filled,
// where a search over the whole blanking distance would grow with its square. Cells farther
// than the blanking distance from every cell with readings stay NaN.

#include <span>

#include "mapping/Grid.h"

namespace zelvane {

constexpr int kFillRadiusCells = 2;
// Blanking distances beyond this many cells are held to it (noted by FinishGrid).
constexpr double kMaxBlankCells = 4096;

// Fills and blanks the cells of `grid` whose count is 0, in place. blankCells is the blanking
// distance in cells; 0 leaves every empty cell NaN.
void FillGaps(Grid& grid, double blankCells);
// The same for grids that hold readings in the same cells (the tables of one placement, as
// FinishGrids makes them): which cells are filled from which is worked out once.
void FillGaps(std::span<Grid> grids, double blankCells);

}  // namespace zelvane
