#pragma once
// One point dipole fitted to the raw placed readings of all sensors within a window.
//
// The readings keep their levels: every sensor and component has a constant level of its own,
// fitted with the dipole. The three-component cart also reads the main field vector F (shared by
// all sensors) turned into its frame by the heading: reading = level + R(heading) (F + anomaly).
// F's vertical part cannot be told from the Hz levels, so the levels take it; its horizontal
// part (two unknowns) is fitted where the window holds more than one heading (passes driven
// both ways) and otherwise falls into the Hx/Hy levels as well.
//
// Position and depth are found by Levenberg-Marquardt; at each trial position the moment, the
// levels and F are solved by linear least squares (variable projection). The search starts at
// whichever of the start's depth and 0.3, 0.7, 1.5 m explains the readings best from the start
// position, and tries the others only where that does not end in a plausible dipole.

#include <array>
#include <span>
#include <string>

#include "survey/ConverterVariant.h"
#include "targets/FieldDirection.h"

namespace zelvane::targets {

struct FitReading {
  double x = 0, y = 0;    // metres, map frame
  double headingRad = 0;  // direction of travel, clockwise from +y (three-component only)
  int sensor = 0;         // 0 .. kSensorCount - 1
  // Hx, Hy, Hz (cart frame, nT); or H (nT), grad(H) (nT/m) in the first two.
  std::array<double, 3> values{};
};

struct DipoleFitSettings {
  ConverterVariant variant = ConverterVariant::Gradiometer;
  // The main field's direction, map frame: what the gradiometer's H is read along. The
  // three-component fit reads the whole vector and does not need it.
  Vector3 fieldUnit{0, 0, 1};
  double gradientBaselineM = 0.5;  // upper sensor above the lower one
  // How much each component's rows count (1 / its noise): a component read with more noise
  // than the others (the horizontal components of a cart that yaws) then does not pull the
  // fit. Positive and finite.
  std::array<double, 3> componentWeights{1, 1, 1};
};

struct DipoleFitStart {
  double x = 0, y = 0;  // metres, map frame
  double depth = 0.7;   // metres below the sensors' plane (a guess)
};

struct DipoleFitResult {
  bool converged = false;
  std::string reason;  // why not, when not converged
  double x = 0, y = 0, depth = 0;
  Vector3 moment{};  // A m^2, map frame
  double momentMagnitude = 0;
  // 1 - SS residual / SS anomaly, clipped to 0..1: the share of what the levels (and the main
  // field) leave of the readings that the dipole explains.
  double fit = 0;
  double amplitudeNt = 0;  // the model's Hz (three-component) or H (gradiometer) above the dipole
  double sigmaX = 0, sigmaY = 0, sigmaDepth = 0;  // one standard deviation, metres
  // The residual's standard deviation per reading component, weighted (the readings' units
  // when every weight is 1), and each component's own residual RMS in its units.
  double residualRms = 0;
  std::array<double, 3> componentRms{};
  // Each component's own share explained, 0..1 (as `fit`, one component at a time).
  std::array<double, 3> componentFit{};
  int readingsUsed = 0;  // finite readings of valid sensors
};

// Readings with a value, position or heading not finite, or an unknown sensor, are left out.
// Never throws on bad input; every number of the result is finite.
DipoleFitResult FitDipole(std::span<const FitReading> readings, const DipoleFitSettings& settings,
                          const DipoleFitStart& start);

}  // namespace zelvane::targets
