/*
 * Evaluates the closed-form dipole field at a point and turns it into sensor readings.
 * DipoleKernel is the base of the rest: DipoleAnomaly multiplies it by the moment, and the two
 * cart functions then rotate that vector into the cart's axes or project it on the main field.
 */
#include "targets/DipoleField.h"

#include <cmath>

namespace zelvane::targets {
namespace {
double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vector3 Apply(const Matrix3& k, const Vector3& v) {
  return {Dot(k[0], v), Dot(k[1], v), Dot(k[2], v)};
}
}  // namespace

Matrix3 DipoleKernel(const Vector3& source, const Vector3& sensor) {
  const Vector3 r{sensor[0] - source[0], sensor[1] - source[1], sensor[2] - source[2]};
  const double r2 = Dot(r, r);
  Matrix3 k{};
  if (!(r2 > 0)) return k;
  const double inverse2 = 1 / r2;
  // This is 100 / r^3. With the sensor 1 m straight above the source, k[2][2] is 100 * (3 - 1) =
  // 200 and k[0][0] is -100.
  const double scale = kDipoleConstant * inverse2 * std::sqrt(inverse2);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) k[i][j] = scale * (3 * r[i] * r[j] * inverse2 - (i == j ? 1 : 0));
  return k;
}

Vector3 DipoleAnomaly(const PointDipole& dipole, const Vector3& sensor) {
  return Apply(DipoleKernel(dipole.position, sensor), dipole.moment);
}

Vector3 MapToCart(const Vector3& v, double headingRad) {
  // Travel along (sin h, cos h); the cart's x axis, to the right of it, along (cos h, -sin h).
  const double c = std::cos(headingRad), s = std::sin(headingRad);
  // Heading east (c = 0, s = 1), an eastward field reads as Hy and a northward one as -Hx.
  return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

Vector3 ThreeComponentAnomaly(const PointDipole& dipole, double x, double y, double headingRad) {
  return MapToCart(DipoleAnomaly(dipole, {x, y, 0}), headingRad);
}

GradiometerPair GradiometerAnomaly(const PointDipole& dipole, double x, double y,
                                   const Vector3& fieldUnit, double baselineM) {
  const double lower = Dot(DipoleAnomaly(dipole, {x, y, 0}), fieldUnit);
  // The z axis points down, so the upper sensor sits at minus the baseline.
  const double upper = Dot(DipoleAnomaly(dipole, {x, y, -baselineM}), fieldUnit);
  return {lower, (lower - upper) / baselineM};
}

}  // namespace zelvane::targets
