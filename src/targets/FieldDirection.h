#pragma once
// The main field's direction, as the dipole fits need it: a unit vector in the map frame
// (x east or across the profiles, y north or along them, z down).

#include <array>
#include <optional>

namespace zelvane::targets {

using Vector3 = std::array<double, 3>;  // x, y, z (down)

struct FieldAngles {
  double inclinationDeg = 0;  // below the horizontal, positive down (northern hemisphere)
  double declinationDeg = 0;  // east of true north
};

// The main field's unit vector in a frame whose +y axis points `frameAzimuthDeg` east of true
// north (0 for a projected frame read as north-up; the survey's azimuth for the encoder frame).
Vector3 FieldUnitVector(const FieldAngles& angles, double frameAzimuthDeg);

// Where no direction is given nor measured: the geocentric axial dipole's inclination at a
// latitude (tan I = 2 tan latitude), declination 0. Within a few degrees of the real field over
// most survey areas, which moves a fitted position by a few centimetres at the usual depths.
FieldAngles AxialDipoleField(double latitudeDeg);

// The angles of a measured mean field vector given in (east, north, down), nT; nothing for a
// vector too small to have a direction.
std::optional<FieldAngles> AnglesOfField(const Vector3& eastNorthDown);

}  // namespace zelvane::targets
