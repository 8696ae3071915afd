#pragma once
// The interpolating gridder on GMT: `surface` (continuous curvature splines in tension, the
// field's reference for potential-field grids) through the block means of the readings.

#include <span>
#include <string>
#include <vector>

#include "mapping/Grid.h"
#include "mapping/SurfaceGridder.h"

namespace zelvane {

// Tension of the surface: a quarter, as suggested for potential-field data (no false highs
// and lows between the tracks, where a pure minimum-curvature surface overshoots).
constexpr double kSurfaceTension = 0.25;
// The iterations stop when no node moves by more than this (nT or nT/m): a tenth of the
// readings' own resolution...
constexpr double kSurfaceConvergence = 0.1;
// ... or after this many iterations at each of the surface's grid levels: on surveys of shallow
// sources the field between the tracks is within a few hundredths of a nanotesla of the
// converged one after 25, at a third of the time of GMT's 500.
constexpr int kSurfaceIterations = 25;

// A SurfaceInterpolator (SurfaceGridder.h). GMT is called by one thread at a time.
void GmtSurfaceInterpolate(const BlockMeans& blocks, std::span<Grid> grids,
                           std::vector<std::string>& notes);

// Registers GmtSurfaceInterpolate as the surface gridder of this program.
void RegisterGmtSurface();

}  // namespace zelvane
