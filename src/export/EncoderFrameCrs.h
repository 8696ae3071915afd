#pragma once
// Where the encoder frame's metres lie for GIS software: a local engineering CRS of its own
// (named after the survey, no tie to the earth), or, when the user gives an origin, placed in
// a projected CRS by a shift and a rotation.

#include <string>
#include <string_view>

#include "geo/GeoPoint.h"

namespace zelvane {

// Where encoder X = 0, Y = 0 lies in the projected CRS (metres) and the azimuth of the +Y
// axis, degrees clockwise from grid north. +X stays 90 degrees clockwise from +Y.
struct EncoderOrigin {
  double eastM = 0;
  double northM = 0;
  double azimuthDeg = 0;
};

// The largest easting or northing of an origin either way, metres: far beyond the false
// eastings and northings of projected CRSs (10^7 m and less), and still a coordinate a double
// holds to well below the millimetre.
inline constexpr double kFarthestOriginM = 1e8;
// The largest azimuth of +Y either way, degrees: a whole turn.
inline constexpr double kLargestAzimuthDeg = 360;

// Reads "E,N,AZ" (three numbers, '.' decimals, no blanks needed). Throws ExportError with a
// message for the user when the text is not of that form or a value is not finite, E or N
// lies beyond kFarthestOriginM either way or AZ beyond kLargestAzimuthDeg.
EncoderOrigin ParseEncoderOrigin(std::string_view text);

// The rigid motion from the encoder frame into the projected CRS:
//   east  = E + x cos(AZ) + y sin(AZ)
//   north = N - x sin(AZ) + y cos(AZ)
class EncoderPlacement {
 public:
  explicit EncoderPlacement(const EncoderOrigin& origin);
  EastNorth Apply(double xM, double yM) const {
    return EastNorth{origin_.eastM + xM * cos_ + yM * sin_, origin_.northM - xM * sin_ + yM * cos_};
  }

 private:
  EncoderOrigin origin_;
  double cos_ = 1;
  double sin_ = 0;
};

// Name of the local engineering CRS of a survey's encoder frame.
std::string EncoderFrameCrsName(std::string_view surveyName);
// WKT 2 of that CRS: Cartesian, X east and Y north, metres.
std::string EncoderFrameCrsWkt(std::string_view surveyName);

}  // namespace zelvane
