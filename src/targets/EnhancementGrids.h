#pragma once
// Enhancement grids of a magnetic field grid (nT: a three-component Hz or a gradiometer's H),
// all computed in the Fourier domain of the same extension of the grid:
// - the first vertical derivative dF/dz, nT/m, with z pointing DOWN: positive where the field
//   grows towards the ground, so positive right above a source that raises the field;
// - the analytic signal amplitude sqrt(dF/dx^2 + dF/dy^2 + dF/dz^2), nT/m: one peak over each
//   compact source whatever its magnetisation, the grid the dig list picks on;
// - the tilt angle atan2(dF/dz, |horizontal gradient|) in DEGREES, -90 to 90: +90 over a
//   source's centre, 0 near its edges, negative outside.
// The horizontal derivatives are taken in the Fourier domain too (i kx, i ky) rather than by
// centred differences: the three then share one wavenumber response, so the analytic signal
// is the true gradient amplitude (differences would damp the short wavelengths of dx and dy
// but not those of dz, and leave a ring around every sharp source).
//
// Each grid has the input's geometry and counts; a cell blank (NaN) in the input is blank in
// every output. Before the transforms the grid's plane (offset and regional trend, fitted
// robustly) is removed, so a trend adds nothing to the derivatives, and the blank cells and a
// margin are filled and faded to zero, so the grid's edges and the survey's outline cause no
// ringing (PeriodicExtension.h).

#include "mapping/Grid.h"

namespace zelvane::targets {

// Upward continuation by default, metres: the field seen this much higher, where a source at
// depth d looks like one at d + 0.5 m. The derivatives multiply the noise by the wavenumber,
// and between the sensors' tracks (0.3 m or more apart) a grid holds no real detail finer than
// this; the targets the dig list looks for (0.3 m to 1.5 m deep) stay sharp peaks.
constexpr double kDefaultContinuationM = 0.5;

struct EnhancementOptions {
  // Height in metres the field is continued upward (the spectrum times exp(-|k| h)) before
  // the derivatives; 0 for the plain derivatives of the grid.
  double continuationM = kDefaultContinuationM;
};

struct EnhancementGrids {
  Grid verticalDerivative;  // dF/dz, z down, nT/m
  Grid analyticSignal;      // nT/m
  Grid tiltDeg;             // degrees
};

// The three grids of `field`. An empty grid gives empty grids; a grid without a finite cell
// gives grids of NaN. Refuses a cell that is not a positive finite size and a negative or
// non-finite continuation height (std::invalid_argument).
EnhancementGrids ComputeEnhancementGrids(const Grid& field, const EnhancementOptions& options = {});

}  // namespace zelvane::targets
