#include "positioning/TrueGeolocation.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zelvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadPerDeg = kPi / 180;
// WGS 84.
constexpr double kSemiMajor = 6378137.0;
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kEccentricity2 = kFlattening * (2 - kFlattening);

// Metres per radian of latitude (meridian radius) and of longitude (parallel radius).
struct PlaneScale {
  double north;
  double east;
  double primeVertical;  // the radius whose parallel circle gives `east`
};

PlaneScale ScaleAt(double latitudeRad) {
  const double s = std::sin(latitudeRad);
  const double w2 = 1 - kEccentricity2 * s * s;
  const double w = std::sqrt(w2);
  return PlaneScale{kSemiMajor * (1 - kEccentricity2) / (w2 * w),
                    kSemiMajor / w * std::cos(latitudeRad), kSemiMajor / w};
}

// A longitude difference taken the short way round.
double LongitudeStep(double lon0, double lon1) {
  double d = lon1 - lon0;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

struct PlaneStep {
  double east, north;
};

PlaneStep StepBetween(double lat0, double lon0, double lat1, double lon1) {
  const PlaneScale scale = ScaleAt((lat0 + lat1) / 2 * kRadPerDeg);
  return PlaneStep{LongitudeStep(lon0, lon1) * kRadPerDeg * scale.east,
                   (lat1 - lat0) * kRadPerDeg * scale.north};
}

}  // namespace

const char* GeolocationName(bool metreTrue) { return metreTrue ? "true" : "legacy"; }

double TrackAzimuth(double lat0, double lon0, double lat1, double lon1) {
  const PlaneStep step = StepBetween(lat0, lon0, lat1, lon1);
  if (step.east == 0 && step.north == 0) return 0;
  return std::atan2(step.east, step.north);
}

double TrackDistance(double lat0, double lon0, double lat1, double lon1) {
  const PlaneStep step = StepBetween(lat0, lon0, lat1, lon1);
  return std::hypot(step.east, step.north);
}

std::vector<double> TrueHeadings(const std::vector<double>& lat, const std::vector<double>& lon,
                                 double window, bool average) {
  const std::size_t n = lat.size();
  std::vector<double> heading(n, 0.0);
  if (n == 0) return heading;
  if (average) {
    const double h = TrackAzimuth(lat[0], lon[0], lat[n - 1], lon[n - 1]);
    heading.assign(n, h);
    return heading;
  }
  // Samples whose heading is not yet known (the cart has not moved) take the first one found.
  std::size_t unknownFrom = 0;
  bool known = false;
  double last = 0;
  auto settle = [&](std::size_t i, std::optional<double> h) {
    if (h) {
      if (!known)
        for (std::size_t j = unknownFrom; j < i; ++j) heading[j] = *h;
      known = true;
      last = *h;
    }
    heading[i] = last;
  };

  if (!(window > 0)) {
    for (std::size_t i = 0; i < n; ++i) {
      std::optional<double> h;
      if (i + 1 < n && (lat[i] != lat[i + 1] || lon[i] != lon[i + 1]))
        h = TrackAzimuth(lat[i], lon[i], lat[i + 1], lon[i + 1]);
      settle(i, h);
    }
    return heading;
  }

  // Travelled distance at every sample.
  std::vector<double> travelled(n, 0.0);
  for (std::size_t i = 1; i < n; ++i)
    travelled[i] = travelled[i - 1] + TrackDistance(lat[i - 1], lon[i - 1], lat[i], lon[i]);
  const double end = travelled[n - 1];

  // The position at a travelled distance, from the segment that holds it; `segment` only moves
  // forward since the distances asked for grow with the sample.
  auto at = [&](double d, std::size_t& segment, double& outLat, double& outLon) {
    while (segment + 1 < n - 1 && travelled[segment + 1] < d) ++segment;
    const std::size_t j = segment;
    const double length = n > 1 ? travelled[j + 1] - travelled[j] : 0;
    const double t = length > 0 ? std::min(1.0, std::max(0.0, (d - travelled[j]) / length)) : 0;
    const std::size_t k = n > 1 ? j + 1 : j;
    outLat = lat[j] + (lat[k] - lat[j]) * t;
    outLon = lon[j] + LongitudeStep(lon[j], lon[k]) * t;
  };
  std::size_t behindSegment = 0, aheadSegment = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Near the ends the window is cut by the track's end. (Kept centred instead, it shrank to
    // a few centimetres at the last samples, where GPS noise then turned the heading.)
    const double from = std::max(0.0, travelled[i] - window / 2);
    const double to = std::min(end, travelled[i] + window / 2);
    std::optional<double> h;
    if (to > from) {
      double lat0, lon0, lat1, lon1;
      at(from, behindSegment, lat0, lon0);
      at(to, aheadSegment, lat1, lon1);
      if (lat0 != lat1 || lon0 != lon1) h = TrackAzimuth(lat0, lon0, lat1, lon1);
    }
    settle(i, h);
  }
  return heading;
}

TrueSensorPlacement::TrueSensorPlacement(const LogHeader& header) {
  for (int k = 0; k < kSensorCount; ++k) offsets_[k] = header.Offsets[k];
}

void TrueSensorPlacement::SetSample(double latitude, double longitude, double azimuth) {
  latitude_ = latitude;
  longitude_ = longitude;
  sinAz_ = std::sin(azimuth);
  cosAz_ = std::cos(azimuth);
  const double lat = latitude * kRadPerDeg;
  const PlaneScale scale = ScaleAt(lat);
  northScale_ = scale.north;
  eastScale_ = scale.east;
  // The parallel radius changes with the latitude as -N sin(lat) (to a few parts in a thousand);
  // the meridian radius changes hundreds of times less and is kept.
  eastScaleSlope_ = -scale.primeVertical * std::sin(lat);
}

GeoPosition TrueSensorPlacement::Place(int sensor) const {
  const SensorOffset& o = offsets_[sensor];
  // x to the right of the heading, y behind the antenna.
  const double east = o.x * cosAz_ - o.y * sinAz_;
  const double north = -o.x * sinAz_ - o.y * cosAz_;
  const double dLat = north / northScale_;
  // The parallel radius at the mean latitude of the antenna and the sensor.
  const double eastScale = eastScale_ + eastScaleSlope_ * dLat / 2;
  // Back into -180..180 where the offset crosses the antimeridian (exact for every other
  // longitude: the IEEE remainder of a smaller magnitude is the value itself).
  return GeoPosition{std::remainder(longitude_ + east / eastScale / kRadPerDeg, 360.0),
                     latitude_ + dLat / kRadPerDeg};
}

}  // namespace zelvane
