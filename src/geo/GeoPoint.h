#pragma once
// Plain coordinate pairs of the coordinate layer.

namespace zelvane {

// Geographic position on WGS 84: signed decimal degrees, east and north positive.
struct LonLat {
  double lon = 0;
  double lat = 0;
};

// Projected position: easting and northing in metres of the chosen projected CRS.
struct EastNorth {
  double east = 0;
  double north = 0;
};

}  // namespace zelvane
