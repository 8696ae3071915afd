#pragma once
// The readings of each sensor along its profile, for finding a dead or drifting sensor: value
// against Y in the encoder frame, or against the distance the cart has travelled for arranged
// GPS tables (one axis for all sensors; for point files, each sensor's own track). A long series is
// cut into runs of consecutive readings, each drawn as its mean with its lowest and highest value,
// so 10^6 readings per sensor cost no more to draw than a few thousand.

#include <array>
#include <cstddef>
#include <vector>

#include "shell/window/map/MapReadings.h"
#include "survey/ConverterVariant.h"

namespace zelvane {

// Points per series at most; shorter series keep every reading as a point of its own.
constexpr std::size_t kProfilePointsPerSeries = 4096;

struct ProfilePoint {
  double along = 0;  // metres: Y, or the distance travelled
  double mean = 0;   // value units
  double low = 0;
  double high = 0;
};

struct ProfileSeries {
  std::size_t readings = 0;  // the sensor's readings, before any runs are formed
  std::vector<ProfilePoint> points;
};

struct SensorProfiles {
  bool alongDistance = false;  // true: abscissa is the distance travelled (GPS)
  QString valueLabel;          // the ordinate: quantity and units, "Hz, nT"
  std::array<ProfileSeries, kSensorCount> series;
  bool Empty() const;
};

// Readings of unknown sensors (point files) are left out.
SensorProfiles BuildSensorProfiles(const MapReadings& readings,
                                   std::size_t pointsPerSeries = kProfilePointsPerSeries);

}  // namespace zelvane
