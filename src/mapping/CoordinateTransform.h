#pragma once
// Longitude and latitude to the metres of a projected CRS, as the survey grids need it. The
// mapping layer only declares it: the coordinate layer implements it on PROJ, so that the
// grids themselves link nothing but the standard library.

namespace zelvane {

// A projected position, metres: X east, Y north.
struct MetricPoint {
  double xM = 0;
  double yM = 0;
};

class CoordinateTransform {
 public:
  virtual ~CoordinateTransform() = default;
  // Signed degrees (east and north positive) to metres. A position that cannot be projected
  // gives NaN coordinates, which a grid ignores and counts.
  virtual MetricPoint Forward(double longitudeDeg, double latitudeDeg) = 0;
};

}  // namespace zelvane
