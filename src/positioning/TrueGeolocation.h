#pragma once
// Metre-true placement of the sensors: where each sensor was on the ground, on WGS 84.
//
// The heading of travel is the azimuth of the antenna's track in metres, smoothed over a window
// of travelled distance; each sensor lies its mounting offset x metres to the right of that
// heading and y metres behind the antenna. Distances of a few metres are worked in the local
// tangent plane of the ellipsoid (meridian and prime-vertical radii at the mean latitude), which
// stays within a tenth of a millimetre of the geodesic for offsets up to 20 m.
//
// Latitudes and longitudes here are signed degrees (north and east positive); azimuths are
// radians clockwise from north.

#include <vector>

#include "positioning/SensorGeolocation.h"
#include "survey/LogHeader.h"

namespace zelvane {

// Which placement each output follows.
enum class GeolocationChoice {
  // The specified placement in the point tables and files, metre-true everywhere else.
  Default,
  Legacy,  // the specified placement everywhere
  True,    // metre-true everywhere
};

struct GeolocationOptions {
  GeolocationChoice choice = GeolocationChoice::Default;
  // Travelled distance (m) over which the heading is smoothed; 0 = from this row's antenna
  // position to the next row's.
  double headingWindow = 1.5;
};

// The name recorded in reports and GIS metadata: "legacy" or "true".
const char* GeolocationName(bool metreTrue);

// Azimuth of the short line from one position to another (radians, clockwise from north), in the
// tangent plane at their mean latitude; 0 when they coincide.
double TrackAzimuth(double lat0, double lon0, double lat1, double lon1);

// Metres from one position to another along the ellipsoid, for short steps.
double TrackDistance(double lat0, double lon0, double lat1, double lon1);

// The heading of travel at every sample of a track (`lat`, `lon` of equal length, signed
// degrees). With `average` one heading for all: the line from the first to the last sample.
// Otherwise the azimuth from the antenna's position `window`/2 of travelled distance before the
// sample to its position `window`/2 after, interpolated along the track (the window cut by
// the track's ends); window 0: from the sample to the next one, the last sample keeping the heading
// before it. A cart standing still keeps its last heading (samples before the first movement
// take the first heading).
std::vector<double> TrueHeadings(const std::vector<double>& lat, const std::vector<double>& lon,
                                 double window, bool average);

// Every sensor of a log placed on the ground, sample after sample.
class TrueSensorPlacement {
 public:
  explicit TrueSensorPlacement(const LogHeader& header);

  // The antenna's position (signed degrees) and the heading of travel (radians).
  void SetSample(double latitude, double longitude, double azimuth);

  // Longitude and latitude of the sensor, signed degrees; not finite when the sample's position
  // is not a position on the earth.
  GeoPosition Place(int sensor) const;

 private:
  SensorOffset offsets_[kSensorCount];
  double latitude_ = 0, longitude_ = 0;
  double sinAz_ = 0, cosAz_ = 1;
  double northScale_ = 1, eastScale_ = 1, eastScaleSlope_ = 0;  // metres per radian
};

}  // namespace zelvane
