#pragma once
// Blanks the cells of an interpolated grid whose centre lies farther than the blanking
// distance from every reading: the surface is drawn wherever the readings reach, and nothing
// farther out is invented.
//
// The nearest reading is taken as the mean place of the readings of the nearest cell that
// holds any (its block mean): the cell found by an exact Euclidean distance transform between
// cell centres (Felzenszwalb and Huttenlocher's lower envelope of parabolas, linear in the
// cells), the distance then measured to that cell's block mean.

#include <span>

#include "mapping/Grid.h"

namespace zelvane {

// A block mean of the grid's frame: its cell (column, row of the dense grid, row 0 north) and
// its place, metres.
struct PlacedBlock {
  std::size_t column = 0;
  std::size_t row = 0;
  double xM = 0;
  double yM = 0;
};

// Sets to NaN the value of every cell of each grid (all of the same geometry) whose centre lies
// farther than blankM metres from the block mean of the nearest cell holding one; a cell that
// holds a block keeps its value. Without blocks every cell is blanked.
void BlankByDistance(std::span<Grid> grids, std::span<const PlacedBlock> blocks, double blankM);

}  // namespace zelvane
