/*
 * Converts between a field direction's angles in degrees and z-down vectors, and estimates the
 * angles from latitude alone.
 */
#include "targets/FieldDirection.h"

#include <cmath>
#include <numbers>

namespace zelvane::targets {
namespace {
constexpr double kDegree = std::numbers::pi / 180;
}

Vector3 FieldUnitVector(const FieldAngles& angles, double frameAzimuthDeg) {
  const double inclination = angles.inclinationDeg * kDegree;
  // The horizontal part's direction measured from the frame's +y axis, clockwise.
  const double bearing = (angles.declinationDeg - frameAzimuthDeg) * kDegree;
  const double horizontal = std::cos(inclination);
  // Inclination 60, declination 0 and a frame azimuth of 90 give (-0.5, 0, 0.87): north lies left
  // of a +y axis pointing east.
  return {horizontal * std::sin(bearing), horizontal * std::cos(bearing), std::sin(inclination)};
}

FieldAngles AxialDipoleField(double latitudeDeg) {
  // Latitude 45 gives about 63.4 degrees; southern latitudes give negative inclinations, field
  // upward.
  return {std::atan(2 * std::tan(latitudeDeg * kDegree)) / kDegree, 0};
}

std::optional<FieldAngles> AnglesOfField(const Vector3& eastNorthDown) {
  const double horizontal = std::hypot(eastNorthDown[0], eastNorthDown[1]);
  const double total = std::hypot(horizontal, eastNorthDown[2]);
  // Negated so that a NaN component also returns nothing.
  if (!(total > 1e-9)) return std::nullopt;
  return FieldAngles{std::atan2(eastNorthDown[2], horizontal) / kDegree,
                     horizontal > 0 ? std::atan2(eastNorthDown[0], eastNorthDown[1]) / kDegree : 0};
}

}  // namespace zelvane::targets
