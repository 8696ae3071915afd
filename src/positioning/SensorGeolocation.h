#pragma once
// Where a sensor's reading lies on the earth: the sample's GPS position moved by the sensor's
// mounting offset turned by the heading of travel. Double precision, the C library's sqrt,
// sin, cos, asin, acos and atan2, in the order of the formulas. A non-finite result (an
// arcsine or arccosine out of range, an infinity) throws InvalidOperation.

#include "survey/LogHeader.h"

namespace zelvane {

// X and Y of a placed reading: longitude and latitude in signed degrees.
struct GeoPosition {
  double longitude = 0;
  double latitude = 0;
};

// Heading of travel (radians) from one position to another, positions in unsigned degrees;
// the longitude sign plays no part. `row` names the row in a failure.
double HeadingOfTravel(int latitudeSign, double lat0, double lon0, double lat1, double lon1,
                       int row);

// One sensor placed from scratch: its mounting offset (m), the heading (radians) and the
// sample's latitude and longitude (unsigned degrees), with the header's hemisphere signs.
GeoPosition GeolocateSensor(const SensorOffset& offset, double heading, double latitude,
                            double longitude, int latitudeSign, int longitudeSign, int row);

// The same placement for every sensor of a log, sample after sample. The shifts of each
// sensor depend only on the heading and are recomputed only when it changes (every sample
// shares one heading when the heading is averaged). Gives GeolocateSensor's bits exactly.
class SensorGeolocation {
 public:
  explicit SensorGeolocation(const LogHeader& header);

  // The sample whose sensors are placed next: its table row (named in a failure), position
  // in unsigned degrees and heading of travel in radians.
  void SetSample(int row, double latitude, double longitude, double heading);

  // Throws InvalidOperation located at the sample's row.
  GeoPosition Place(int sensor) const;

 private:
  struct Polar {
    double radius;  // negative
    double angle;   // from the y axis
  };
  struct Shift {
    double dLat;     // degrees
    double eastArc;  // radians, before the longitude factor
  };
  static Polar PolarOf(const SensorOffset& offset);
  static Shift ShiftOf(const Polar& polar, double heading);
  static double LongitudeFactor(double latitude);
  static GeoPosition Moved(const Shift& shift, double lonFactor, double latitude, double longitude,
                           int latitudeSign, int longitudeSign, int row);

  friend GeoPosition GeolocateSensor(const SensorOffset&, double, double, double, int, int, int);

  int latitudeSign_;
  int longitudeSign_;
  Polar polar_[kSensorCount];
  Shift shift_[kSensorCount];
  double shiftsHeading_ = 0;
  bool shiftsValid_ = false;
  int row_ = 0;
  double latitude_ = 0, longitude_ = 0, lonFactor_ = 0;
};

}  // namespace zelvane
