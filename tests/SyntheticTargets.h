#pragma once
// Buried dipoles with closed-form fields, and the grids a cart would draw of them: for the
// enhancement and picking suites, whose answers must come from the physics, not from the code.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "SyntheticSurvey.h"
#include "mapping/FinishGrid.h"
#include "mapping/Grid.h"
#include "mapping/SurveyGrid.h"

namespace zelvane::testing {

// A point dipole `depthM` below the sensors' plane. `peakNt`: the anomaly right above it when
// the moment and the measured component are both vertical.
struct BuriedDipole {
  double xM = 0, yM = 0;
  double depthM = 1;
  double peakNt = 100;
};

// A unit vector (x east, y north, z down).
struct Direction {
  double x = 0, y = 0, z = 1;
};

// The component along `measured` of the field of a dipole whose moment lies along `moment`,
// at (x, y) on the sensors' plane: K (3 (m.R)(e.R) / R^2 - m.e) / R^3 with R from the source
// to the sensor and K = peak depth^3 / 2.
inline double DipoleComponent(const BuriedDipole& s, const Direction& moment,
                              const Direction& measured, double x, double y) {
  const double rx = x - s.xM, ry = y - s.yM, rz = -s.depthM;
  const double r2 = rx * rx + ry * ry + rz * rz;
  const double mr = moment.x * rx + moment.y * ry + moment.z * rz;
  const double er = measured.x * rx + measured.y * ry + measured.z * rz;
  const double me = moment.x * measured.x + moment.y * measured.y + moment.z * measured.z;
  const double k = s.peakNt * s.depthM * s.depthM * s.depthM / 2;
  return k * (3 * mr * er / r2 - me) / (r2 * std::sqrt(r2));
}

// Hz of a vertical dipole: K (2 d^2 - rho^2) / R^5.
inline double VerticalDipoleHz(const BuriedDipole& s, double x, double y) {
  return DipoleComponent(s, {}, {}, x, y);
}

// Its gradient on the sensors' plane, derived by hand from the line above (z down):
//   dHz/dx = 3 K x (rho^2 - 4 d^2) / R^7, dHz/dz = 3 K d (2 d^2 - 3 rho^2) / R^7.
struct Gradient {
  double dx = 0, dy = 0, dz = 0;
};
inline Gradient VerticalDipoleHzGradient(const BuriedDipole& s, double x, double y) {
  const double rx = x - s.xM, ry = y - s.yM, d = s.depthM;
  const double rho2 = rx * rx + ry * ry, r2 = rho2 + d * d;
  const double k = s.peakNt * d * d * d / 2;
  const double r7 = std::pow(r2, 3.5);
  const double radial = 3 * k * (rho2 - 4 * d * d) / r7;
  return {radial * rx, radial * ry, 3 * k * d * (2 * d * d - 3 * rho2) / r7};
}

// A grid `columns` x `rows` of cells of `cellM` with its west-south corner at (westM, southM),
// each cell the value of `field(x, y)` at its centre.
template <typename Field>
Grid SampledGrid(std::size_t columns, std::size_t rows, double cellM, double westM, double southM,
                 Field&& field) {
  Grid grid;
  grid.columns = columns;
  grid.rows = rows;
  grid.cellM = cellM;
  grid.westM = westM;
  grid.southM = southM;
  grid.mean.resize(columns * rows);
  for (std::size_t row = 0; row < rows; ++row)
    for (std::size_t column = 0; column < columns; ++column)
      grid.mean[grid.Index(column, row)] =
          static_cast<float>(field(grid.CentreX(column), grid.CentreY(row)));
  return grid;
}

// A cart survey of a rectangle: swaths of 12 sensors' tracks 0.3 m apart, driven north, a
// reading every 0.17 m along each track, each reading the field plus normal noise of
// `noiseNt`, rounded to whole nT as the logs hold them; gridded by the mean gridder at the
// default cell (a quarter of the track spacing).
template <typename Field>
Grid SurveyedGrid(double widthM, double heightM, double noiseNt, std::uint64_t seed,
                  Field&& field) {
  constexpr double kTrackM = 0.3, kSampleM = 0.17;
  GridSettings settings;
  settings.cellM = kTrackM / 4;
  SurveyGrid grid(settings);
  Noise noise(seed);
  for (double x = kTrackM / 2; x < widthM; x += kTrackM)
    for (double y = kSampleM / 2; y < heightM; y += kSampleM)
      grid.Add(x, y, static_cast<std::int32_t>(std::lround(field(x, y) + noiseNt * noise.Gauss())));
  return FinishGrid(grid);
}

}  // namespace zelvane::testing
