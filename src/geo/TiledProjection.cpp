#include "geo/TiledProjection.h"

#include "geo/CrsError.h"

namespace zelvane {

namespace {

constexpr double kLongitudeLimit = 540;  // degrees; keeps tile indices far inside 32 bits
constexpr std::int64_t kIndexOffset = std::int64_t{1} << 20;

std::uint64_t TileKey(double column, double row) {
  const auto c = static_cast<std::uint64_t>(static_cast<std::int64_t>(column) + kIndexOffset);
  const auto r = static_cast<std::uint64_t>(static_cast<std::int64_t>(row) + kIndexOffset);
  return (c << 32) | r;
}

// The quadratic through f(-1), f(0), f(1): coefficients of 1, t and t^2.
void QuadraticThrough(const double f[3], double coefficients[3]) {
  coefficients[0] = f[1];
  coefficients[1] = (f[2] - f[0]) / 2;
  coefficients[2] = (f[2] + f[0]) / 2 - f[1];
}

// Biquadratic through values at[j][i] at u = i - 1, v = j - 1; coefficient of u^i v^j at 3j + i.
void BiquadraticThrough(const double at[3][3], double coefficients[9]) {
  double inU[3][3];  // inU[j]: the quadratic in u along row j
  for (int j = 0; j < 3; ++j) QuadraticThrough(at[j], inU[j]);
  for (int i = 0; i < 3; ++i) {
    const double column[3] = {inU[0][i], inU[1][i], inU[2][i]};
    double inV[3];
    QuadraticThrough(column, inV);
    for (int j = 0; j < 3; ++j) coefficients[3 * j + i] = inV[j];
  }
}

}  // namespace

EastNorth TiledProjection::ForwardElsewhere(LonLat position) {
  if (!(std::abs(position.lon) <= kLongitudeLimit && std::abs(position.lat) <= 90)) {
    return exact_.Forward(position);
  }
  const double column = std::floor(position.lon * kTilesPerDegree);
  const double row = std::floor(position.lat * kTilesPerDegree);
  const std::uint64_t key = TileKey(column, row);
  auto found = tiles_.find(key);
  if (found == tiles_.end()) {
    const Tile tile = Fit(column, row);
    found = tiles_.emplace(key, tile).first;
    ++(tile.exact ? stats_.exactTiles : stats_.fittedTiles);
  }
  const Tile& tile = found->second;
  if (tile.exact) return exact_.Forward(position);
  last_ = &tile;
  lastWest_ = column * kTileDegrees;  // exact: a binary fraction of a small integer
  lastEast_ = (column + 1) * kTileDegrees;
  lastSouth_ = row * kTileDegrees;
  lastNorth_ = (row + 1) * kTileDegrees;
  return tile.Evaluate(position);
}

TiledProjection::Tile TiledProjection::Fit(double column, double row) {
  Tile tile;
  tile.centreLon = (column + 0.5) * kTileDegrees;
  tile.centreLat = (row + 0.5) * kTileDegrees;
  const double half = kTileDegrees / 2;
  try {
    double east[3][3];
    double north[3][3];
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const EastNorth p = exact_.Forward(
            LonLat{tile.centreLon + (i - 1) * half, tile.centreLat + (j - 1) * half});
        east[j][i] = p.east;
        north[j][i] = p.north;
      }
    }
    BiquadraticThrough(east, tile.east);
    BiquadraticThrough(north, tile.north);

    // Between the nodes, where a polynomial that does not fit strays most.
    for (double du : {-0.5, 0.5}) {
      for (double dv : {-0.5, 0.5}) {
        const LonLat check{tile.centreLon + du * half, tile.centreLat + dv * half};
        const EastNorth exact = exact_.Forward(check);
        const EastNorth fitted = tile.Evaluate(check);
        if (!(std::abs(fitted.east - exact.east) <= kCheckTolerance &&
              std::abs(fitted.north - exact.north) <= kCheckTolerance)) {
          tile.exact = true;
        }
      }
    }
  } catch (const CrsError&) {
    tile.exact = true;  // part of the tile is outside the projection's domain
  }
  return tile;
}

}  // namespace zelvane
