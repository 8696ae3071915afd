/*
 * Adapts the tiled projection to the grids' transform interface; a CrsError becomes a NaN pair, so
 * callers get a value instead of an exception.
 */
#include "geo/ProjectedTransform.h"

#include <limits>

#include "geo/CrsError.h"

namespace zelvane {

MetricPoint ProjectedTransform::Forward(double longitudeDeg, double latitudeDeg) {
  try {
    const EastNorth at = tiled_.Forward(LonLat{longitudeDeg, latitudeDeg});
    return MetricPoint{at.east, at.north};
  } catch (const CrsError&) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return MetricPoint{nan, nan};
  }
}

}  // namespace zelvane
