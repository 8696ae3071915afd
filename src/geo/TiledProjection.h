#pragma once
// The per-reading forward transformation: a piecewise polynomial fitted to PROJ where the
// readings lie, agreeing with the exact transformation to well under a millimetre.
//
// Longitude and latitude are cut into square tiles of kTileDegrees. The first reading in a tile
// fits it: PROJ gives the projected position at the 3 x 3 corners, edge midpoints and centre,
// and the tile holds the biquadratic through those nine points for easting and northing (a
// plane over a tile this size would miss by centimetres where the meridians converge; the
// quadratic terms bring that to about a micrometre). PROJ is asked again at four interior
// points; a tile whose polynomial misses one by more than kCheckTolerance metres is not used,
// and its readings go through PROJ one by one. Readings mostly follow one another along a
// track, so the tile of the previous reading is tried first.
//
// Move-only, one per thread, like the Projection it owns.

#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "geo/GeoPoint.h"
#include "geo/Projection.h"

namespace zelvane {

class TiledProjection {
 public:
  // 1/64 degree: about 1.7 km by 1.7 km at the equator. Binary fractions keep tile edges and
  // centres exact in double.
  static constexpr double kTilesPerDegree = 64;
  static constexpr double kTileDegrees = 1 / kTilesPerDegree;
  static constexpr double kCheckTolerance = 1e-4;  // metres

  explicit TiledProjection(Projection exact) : exact_(std::move(exact)) {}

  EastNorth Forward(LonLat position) {
    // Inside the last fitted tile (comparisons that fail for NaN, and before any floor, which
    // is a library call on baseline x86-64).
    if (position.lon >= lastWest_ && position.lon < lastEast_ && position.lat >= lastSouth_ &&
        position.lat < lastNorth_) {
      return last_->Evaluate(position);
    }
    return ForwardElsewhere(position);
  }

  Projection& Exact() { return exact_; }
  const Projection& Exact() const { return exact_; }

  struct Statistics {
    std::size_t fittedTiles = 0;  // tiles evaluated by their polynomial
    std::size_t exactTiles = 0;   // tiles whose readings go through PROJ
  };
  Statistics Stats() const { return stats_; }

 private:
  struct Tile {
    double centreLon = 0;  // degrees
    double centreLat = 0;
    bool exact = false;  // the polynomial missed a check point: use PROJ
    // Coefficients of u^i v^j at [3 * j + i], with u, v the offsets from the centre in half
    // tile widths (-1 to 1 inside the tile).
    double east[9] = {};
    double north[9] = {};

    EastNorth Evaluate(LonLat position) const {
      const double u = (position.lon - centreLon) * (2 * kTilesPerDegree);
      const double v = (position.lat - centreLat) * (2 * kTilesPerDegree);
      const double uu = u * u;
      const double vv = v * v;
      return EastNorth{Polynomial(east, u, uu, v, vv), Polynomial(north, u, uu, v, vv)};
    }
    // Powers rather than Horner's scheme: shorter chains of dependent operations.
    static double Polynomial(const double* c, double u, double uu, double v, double vv) {
      const double row0 = c[0] + u * c[1] + uu * c[2];
      const double row1 = c[3] + u * c[4] + uu * c[5];
      const double row2 = c[6] + u * c[7] + uu * c[8];
      return row0 + v * row1 + vv * row2;
    }
  };

  // Another tile than the last (fitted now if new), an exact tile, or a position outside
  // the tiled range (not finite, longitude beyond +-540 degrees, latitude beyond +-90).
  EastNorth ForwardElsewhere(LonLat position);
  Tile Fit(double column, double row);

  Projection exact_;
  std::unordered_map<std::uint64_t, Tile> tiles_;  // node-based: last_ stays valid
  // The last fitted tile and its edges in degrees (NaN: none, every comparison fails).
  const Tile* last_ = nullptr;
  double lastWest_ = std::nan("");
  double lastEast_ = std::nan("");
  double lastSouth_ = std::nan("");
  double lastNorth_ = std::nan("");
  Statistics stats_;
};

}  // namespace zelvane
