/*
 * Turns a mounting offset into polar form, rotates it by the heading into an east and a north
 * shift, and adds that shift to the antenna position. The same stateless steps serve the one-off
 * function and the class, which is why the two agree bit for bit. In the class the polar forms are
 * made once in the constructor, SetSample prepares what the sensors of a sample share, and Place
 * finishes one sensor.
 */
#include "positioning/SensorGeolocation.h"

#include <cmath>
#include <cstring>

#include "survey/ConversionFailure.h"

namespace zelvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusM = 6372795;

// atan2 with both zeros giving 0 whatever their signs.
double Atan2(double a, double b) { return (a == 0 && b == 0) ? 0.0 : std::atan2(a, b); }

double Finite(double v, int row) {
  if (!std::isfinite(v)) throw InvalidOperation(row);
  return v;
}

}  // namespace

double HeadingOfTravel(int latitudeSign, double lat0, double lon0, double lat1, double lon1,
                       int row) {
  return -latitudeSign * Atan2(Finite(lat1 - lat0, row), Finite(lon1 - lon0, row));
}

SensorGeolocation::Polar SensorGeolocation::PolarOf(const SensorOffset& offset) {
  const double x = offset.x, y = offset.y;
  // The negative radius turns the offset round: x = 3, y = 4 gives radius -5, which ShiftOf at
  // heading 0 makes e = -4, n = -3.
  return Polar{-std::sqrt(x * x + y * y), Atan2(x, y)};
}

// Has no row to report, so an arcsine argument beyond 1 (a shift over about 2,028 km) leaves here
// as NaN and is caught in Moved.
SensorGeolocation::Shift SensorGeolocation::ShiftOf(const Polar& polar, double heading) {
  const double e = polar.radius * std::cos(polar.angle + heading);
  const double n = polar.radius * std::sin(polar.angle + heading);
  return Shift{std::asin(kPi * n / kEarthRadiusM) * 180 / kPi / 2,
               std::asin(kPi * e / kEarthRadiusM)};
}

// Half the latitude in radians: its arccosine scales the east shift.
double SensorGeolocation::LongitudeFactor(double latitude) {
  return std::acos(kPi * latitude / 360);
}

GeoPosition SensorGeolocation::Moved(const Shift& shift, double lonFactor, double latitude,
                                     double longitude, int latitudeSign, int longitudeSign,
                                     int row) {
  const double dLat = Finite(shift.dLat, row);
  const double dLon = Finite(Finite(lonFactor, row) * shift.eastArc * 180 / kPi, row);
  // The shift is added to the unsigned degrees before the sign is applied: longitude 10 with dLon
  // 0.1 and sign -1 gives -10.1.
  const double x = Finite((longitude + dLon) * longitudeSign, row);
  const double y = Finite((latitude + dLat) * latitudeSign, row);
  return GeoPosition{x, y};
}

GeoPosition GeolocateSensor(const SensorOffset& offset, double heading, double latitude,
                            double longitude, int latitudeSign, int longitudeSign, int row) {
  using G = SensorGeolocation;
  return G::Moved(G::ShiftOf(G::PolarOf(offset), heading), G::LongitudeFactor(latitude), latitude,
                  longitude, latitudeSign, longitudeSign, row);
}

SensorGeolocation::SensorGeolocation(const LogHeader& header)
    : latitudeSign_(header.LatitudeSign), longitudeSign_(header.LongitudeSign) {
  for (int k = 0; k < kSensorCount; ++k) polar_[k] = PolarOf(header.Offsets[k]);
}

void SensorGeolocation::SetSample(int row, double latitude, double longitude, double heading) {
  row_ = row;
  latitude_ = latitude;
  longitude_ = longitude;
  lonFactor_ = LongitudeFactor(latitude);
  // Compared bit for bit, so that the kept shifts are exactly those of this heading.
  if (!shiftsValid_ || std::memcmp(&heading, &shiftsHeading_, sizeof heading) != 0) {
    for (int k = 0; k < kSensorCount; ++k) shift_[k] = ShiftOf(polar_[k], heading);
    shiftsHeading_ = heading;
    shiftsValid_ = true;
  }
}

// The shifts have no initial values, so SetSample must have run first; sensor must lie in
// 0..kSensorCount - 1.
GeoPosition SensorGeolocation::Place(int sensor) const {
  return Moved(shift_[sensor], lonFactor_, latitude_, longitude_, latitudeSign_, longitudeSign_,
               row_);
}

}  // namespace zelvane
