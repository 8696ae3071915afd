#pragma once
// The seam to the interpolating gridder: the mapping layer hands it the block means of the
// readings and the cells to fill; the layer that holds the interpolation library registers the
// function that does it, so that the grids themselves link nothing but the standard library.

#include <span>
#include <string>
#include <vector>

#include "mapping/Grid.h"

namespace zelvane {

// One point per cell holding readings: the readings' mean place and, per table, their mean
// value.
struct BlockMeans {
  std::vector<double> xM;
  std::vector<double> yM;
  std::vector<std::vector<double>> values;  // [table][point]
};

// Fills grids[g].mean (the geometry already set: west, south, cell, columns, rows; row 0
// north) from the block means of table g: the value at each cell's centre. Anything the user
// should know goes to `notes`. Throws GridError when the interpolation fails. The cells far
// from the readings are blanked afterwards (BlankByDistance).
using SurfaceInterpolator = void (*)(const BlockMeans& blocks, std::span<Grid> grids,
                                     std::vector<std::string>& notes);

// Set once at start-up by a program whose build holds the interpolation layer.
void RegisterSurfaceInterpolator(SurfaceInterpolator interpolator);
// Null when none is registered: the surface gridder is not available in this build.
SurfaceInterpolator RegisteredSurfaceInterpolator();

}  // namespace zelvane
