#pragma once
// The field of a point dipole and what each cart's sensors read of it. Map frame: x east (or
// across the profiles), y north (or along them), z down, metres; the sensors' plane (the lower
// sensor of a gradiometer) is z = 0, so a source at depth d lies at z = d.

#include <array>

#include "targets/FieldDirection.h"

namespace zelvane::targets {

// mu0 / 4 pi in nT m / (A m^2): B = 100 (3 (m.r^) r^ - m) / |r|^3.
inline constexpr double kDipoleConstant = 100;

struct PointDipole {
  Vector3 position{};  // metres, map frame, z = depth below the sensors' plane
  Vector3 moment{};    // A m^2, map frame
};

// The field of a unit moment along each map axis, as columns: the anomaly is Kernel * moment.
// Zero at the source itself, where the field is not defined.
using Matrix3 = std::array<Vector3, 3>;  // rows
Matrix3 DipoleKernel(const Vector3& source, const Vector3& sensor);

// The anomaly vector in nT, map frame, at a sensor.
Vector3 DipoleAnomaly(const PointDipole& dipole, const Vector3& sensor);

// A map-frame vector as the three-component sensor reads it: (Hx to the right of travel, Hy
// along travel, Hz down), travelling `headingRad` clockwise from the map's +y axis.
Vector3 MapToCart(const Vector3& mapVector, double headingRad);

// The three-component anomaly read at (x, y) on the sensors' plane.
Vector3 ThreeComponentAnomaly(const PointDipole& dipole, double x, double y, double headingRad);

struct GradiometerPair {
  double h = 0;         // total-field anomaly at the lower sensor, nT
  double gradient = 0;  // (H lower - H upper) / baseline, nT/m
};

// The gradiometer's anomaly at (x, y): the lower sensor on the sensors' plane, the upper one
// `baselineM` above it; the total-field anomaly is the vector's part along `fieldUnit`.
GradiometerPair GradiometerAnomaly(const PointDipole& dipole, double x, double y,
                                   const Vector3& fieldUnit, double baselineM);

}  // namespace zelvane::targets
