// The per-reading transformation against PROJ's exact one: random readings over many zones
// and latitudes, zone edges, long lines across tiles, and the tiles that must fall back to PROJ
// (far off the central meridian, at the pole, outside the projection's domain).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geo/CrsError.h"
#include "geo/Projection.h"
#include "geo/TiledProjection.h"

namespace zelvane {
namespace {

constexpr double kMillimetre = 0.001;

// The largest distance between the tiled and the exact position over `positions`.
double WorstDeviation(int epsg, const std::vector<LonLat>& positions, TiledProjection& tiled) {
  Projection exact(epsg);
  double worst = 0;
  for (const LonLat& p : positions) {
    const EastNorth a = exact.Forward(p);
    const EastNorth b = tiled.Forward(p);
    const double d = std::hypot(a.east - b.east, a.north - b.north);
    if (!(d <= worst)) worst = d;  // a NaN wins
  }
  return worst;
}

struct Region {
  const char* label;
  int epsg;
  double westLon, eastLon, southLat, northLat;  // degrees
};

std::vector<LonLat> RandomPositions(const Region& r, int count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> lon(r.westLon, r.eastLon);
  std::uniform_real_distribution<double> lat(r.southLat, r.northLat);
  std::vector<LonLat> positions(count);
  for (LonLat& p : positions) p = LonLat{lon(rng), lat(rng)};
  return positions;
}

TEST(TiledProjection, StaysWithinAMillimetreOfProj) {
  const Region regions[] = {
      {"equator, 32N", 32632, 6, 12, 0, 1},
      {"equator, 31N east of its central meridian", 32631, 3, 6, -0.0, 0.5},
      {"mid latitudes, 33N", 32633, 12, 18, 40, 50},
      {"high latitudes, 32N", 32632, 6, 12, 70, 80},
      {"north of 80, 33X", 32633, 9, 21, 80, 84},
      {"south, 32S", 32732, 6, 12, -10, 0},
      {"far south, 23S", 32723, -48, -42, -80, -70},
      {"south, 55S", 32755, 144, 150, -45, -35},
      {"west edge of 32N", 32632, 5.99, 6.01, 49.9, 50.1},
      {"east edge of 31N", 32631, 5.99, 6.01, 49.9, 50.1},
      {"32V reaching to 3 E", 32632, 3, 3.5, 56, 64},
      {"Svalbard 33X west edge", 32633, 9, 9.05, 72, 84},
      {"Svalbard 33X east edge", 32633, 20.95, 21, 72, 84},
      {"Svalbard 31X at 0 E", 32631, 0, 0.05, 72, 84},
      {"Svalbard 37X east edge", 32637, 41.95, 42, 72, 84},
      {"60N up to the antimeridian", 32660, 179.95, 180, 10, 11},
      {"60N beyond the antimeridian", 32660, -180, -179.95, 10, 11},
      {"LAEA Europe", 3035, -10, 30, 35, 70},
      {"UPS North", 5041, -180, 180, 84, 89.98},
  };
  std::mt19937_64 rng(20240611);
  for (const Region& r : regions) {
    SCOPED_TRACE(r.label);
    TiledProjection tiled{Projection(r.epsg)};
    const std::vector<LonLat> positions = RandomPositions(r, 3000, rng);
    EXPECT_LE(WorstDeviation(r.epsg, positions, tiled), kMillimetre);
    EXPECT_GT(tiled.Stats().fittedTiles, 0u);
    EXPECT_EQ(tiled.Stats().exactTiles, 0u);
  }
}

TEST(TiledProjection, FollowsLongLinesAcrossTiles) {
  // Survey lines sampled every 10 cm; each crosses a number of 1/64-degree tiles, every tile
  // fitted once: columns + rows - 1 for a line that misses the tile corners.
  const struct {
    const char* label;
    int epsg;
    LonLat from, to;
    std::size_t tiles;
  } lines[] = {
      {"15 km north-east from 45 N 9 E", 32632, {9.0, 45.0}, {9.1348, 45.0954}, 9 + 7 - 1},
      {"15 km east over the 31N/32N edge, in 32N", 32632, {5.9, 50.01}, {6.1098, 50.01}, 15},
      {"15 km east over the 31N/32N edge, in 31N", 32631, {5.9, 50.01}, {6.1098, 50.01}, 15},
      {"15 km south across the equator", 32733, {15.01, 0.0675}, {15.01, -0.0675}, 10},
      {"15 km at 78 N", 32633, {15.01, 78.0}, {15.3, 78.12}, 20 + 8 - 1},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.label);
    Projection exact(line.epsg);
    const double length = std::hypot(exact.Forward(line.to).east - exact.Forward(line.from).east,
                                     exact.Forward(line.to).north - exact.Forward(line.from).north);
    ASSERT_GT(length, 14000);
    ASSERT_LT(length, 16000);
    const int steps = static_cast<int>(length / 0.1);
    std::vector<LonLat> positions;
    positions.reserve(steps + 1);
    for (int i = 0; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      positions.push_back(LonLat{line.from.lon + t * (line.to.lon - line.from.lon),
                                 line.from.lat + t * (line.to.lat - line.from.lat)});
    }
    TiledProjection tiled{Projection(line.epsg)};
    EXPECT_LE(WorstDeviation(line.epsg, positions, tiled), kMillimetre);
    EXPECT_EQ(tiled.Stats().fittedTiles, line.tiles);
    EXPECT_EQ(tiled.Stats().exactTiles, 0u);
    // Going back along the line fits nothing new.
    for (auto p = positions.rbegin(); p != positions.rend(); ++p) tiled.Forward(*p);
    EXPECT_EQ(tiled.Stats().fittedTiles, line.tiles);
  }
}

TEST(TiledProjection, FallsBackToProjWhereNoPolynomialFits) {
  // Far off the central meridian the grid bends too fast for the nodes of a tile; at the pole a
  // tile reaches past 90 degrees; about 90 degrees off the central meridian PROJ itself
  // refuses. Everywhere the result is PROJ's, or PROJ's error.
  const Region regions[] = {
      {"71 to 81 degrees east of the central meridian", 32632, 80, 90, 0, 1},
      {"at the north pole", 32632, 9, 9.01, 90, 90},
      {"outside the projection's domain", 32632, 99.5, 100, 0, 0.5},
  };
  std::mt19937_64 rng(7);
  for (const Region& r : regions) {
    SCOPED_TRACE(r.label);
    Projection exact(r.epsg);
    TiledProjection tiled{Projection(r.epsg)};
    double worst = 0;
    int refused = 0;
    for (const LonLat& p : RandomPositions(r, 2000, rng)) {
      std::string exactError;
      std::string tiledError;
      EastNorth a{}, b{};
      try {
        a = exact.Forward(p);
      } catch (const CrsError& e) {
        exactError = e.what();
      }
      try {
        b = tiled.Forward(p);
      } catch (const CrsError& e) {
        tiledError = e.what();
      }
      ASSERT_EQ(tiledError, exactError);
      if (exactError.empty()) {
        worst = std::max(worst, std::hypot(a.east - b.east, a.north - b.north));
      } else {
        ++refused;
      }
    }
    EXPECT_LE(worst, kMillimetre);
    EXPECT_GT(tiled.Stats().exactTiles, 0u);
    if (std::string(r.label) == "outside the projection's domain") {
      EXPECT_EQ(refused, 2000);
    } else {
      EXPECT_EQ(refused, 0);
    }
  }
}

TEST(TiledProjection, HandsPositionsOutsideTheTilesToProj) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  TiledProjection tiled{Projection(32632)};
  tiled.Forward(LonLat{9, 45});  // a fitted last tile the comparisons must not fall into
  const LonLat refused[] = {{nan, 45}, {9, nan}, {nan, nan}, {inf, 45}, {9, -inf}, {9, 95}};
  for (const LonLat& p : refused) {
    SCOPED_TRACE("lon " + std::to_string(p.lon) + " lat " + std::to_string(p.lat));
    EXPECT_THROW(tiled.Forward(p), CrsError);
  }
  EXPECT_EQ(tiled.Stats().fittedTiles, 1u);
  EXPECT_NEAR(tiled.Forward(LonLat{9, 45}).north, 4982950.400, 0.0005);
}

TEST(TiledProjection, KeepsItsTilesWhenMoved) {
  std::mt19937_64 rng(3);
  const std::vector<LonLat> positions =
      RandomPositions(Region{"", 32632, 8.9, 9.1, 44.9, 45.1}, 500, rng);
  TiledProjection original{Projection(32632)};
  std::vector<EastNorth> before;
  for (const LonLat& p : positions) before.push_back(original.Forward(p));
  const std::size_t fitted = original.Stats().fittedTiles;

  TiledProjection moved = std::move(original);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    const EastNorth after = moved.Forward(positions[i]);
    EXPECT_EQ(after.east, before[i].east);
    EXPECT_EQ(after.north, before[i].north);
  }
  EXPECT_EQ(moved.Stats().fittedTiles, fitted);
  EXPECT_EQ(moved.Exact().EpsgCode(), 32632);
}

}  // namespace
}  // namespace zelvane
