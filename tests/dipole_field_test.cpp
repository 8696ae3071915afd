// The point dipole's field and what each cart reads of it, against closed forms: on a dipole's
// axis |B| = 200 m / r^3, on its equator -100 m / r^3, a vertical dipole's Bz = 100 m (2 h^2 -
// rho^2) / (h^2 + rho^2)^(5/2) at height h and offset rho.

#include <gtest/gtest.h>

#include <numbers>

#include "targets/DipoleField.h"

namespace zelvane::targets {
namespace {

constexpr double kDegree = std::numbers::pi / 180;

struct AnomalyCase {
  const char* name;
  PointDipole dipole;
  Vector3 sensor;
  Vector3 expected;  // nT, map frame
};

TEST(DipoleAnomaly, MatchesClosedForms) {
  const AnomalyCase cases[] = {
      {"on the axis, r = 2", {{1, 2, 1}, {3, 0, 0}}, {3, 2, 1}, {75, 0, 0}},
      {"on the axis, behind", {{1, 2, 1}, {3, 0, 0}}, {-1, 2, 1}, {75, 0, 0}},
      {"on the equator, r = 2", {{1, 2, 1}, {3, 0, 0}}, {1, 4, 1}, {-37.5, 0, 0}},
      {"on the equator, below", {{1, 2, 1}, {3, 0, 0}}, {1, 2, 3}, {-37.5, 0, 0}},
      {"vertical dipole straight below", {{0, 0, 0.5}, {0, 0, 1}}, {0, 0, 0}, {0, 0, 1600}},
      {"vertical dipole pointing up", {{0, 0, 0.5}, {0, 0, -1}}, {0, 0, 0}, {0, 0, -1600}},
      // r = (0.5, 0, -0.5): Bx = 100 * 3 (m.r^) r^x / r^3, Bz = 100 m (2h^2 - rho^2) / r^5.
      {"vertical dipole, 45 degrees off",
       {{0, 0, 0.5}, {0, 0, 1}},
       {0.5, 0, 0},
       {-424.26406871192853, 0, 141.42135623730948}},
      {"north dipole under an east offset", {{0, 0, 1}, {0, 2, 0}}, {0, 0, 0}, {0, -200, 0}},
      {"at the source itself: no field", {{0, 0, 1}, {1, 1, 1}}, {0, 0, 1}, {0, 0, 0}},
  };
  for (const AnomalyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Vector3 b = DipoleAnomaly(c.dipole, c.sensor);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], c.expected[i], 1e-9) << "component " << i;
  }
}

struct HeadingCase {
  double headingDeg;
  Vector3 cart;  // Hx right of travel, Hy along travel, Hz down
};

TEST(ThreeComponentAnomaly, TurnsWithTheHeading) {
  // An east-pointing dipole 1 m below: straight above it the field is (-100, 0, 0) nT (its
  // equator), read by a cart whose x axis is to the right of travel.
  const PointDipole dipole{{2, 3, 1}, {1, 0, 0}};
  const HeadingCase cases[] = {
      {0, {-100, 0, 0}},   // north: right is east
      {90, {0, -100, 0}},  // east: right is south, travel along the field
      {180, {100, 0, 0}},  // south: right is west
      {270, {0, 100, 0}},  // west: right is north, travel against the field
      {-90, {0, 100, 0}},  // the same as 270
      {45, {-70.710678118654755, -70.710678118654755, 0}},
  };
  for (const HeadingCase& c : cases) {
    SCOPED_TRACE(c.headingDeg);
    const Vector3 h = ThreeComponentAnomaly(dipole, 2, 3, c.headingDeg * kDegree);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[i], c.cart[i], 1e-9) << "component " << i;
  }
  // Hz does not turn: a vertical dipole reads the same on every heading.
  for (double heading : {0.0, 1.0, 2.5, -3.0}) {
    const Vector3 h = ThreeComponentAnomaly({{0, 0, 0.5}, {0, 0, 1}}, 0, 0, heading);
    EXPECT_NEAR(h[2], 1600, 1e-9);
  }
}

struct GradiometerCase {
  double moment;    // A m^2, vertical, down
  double depth;     // m below the lower sensor
  double offset;    // m across from straight above
  double baseline;  // m
  double h, gradient;
};

TEST(GradiometerAnomaly, VerticalDipoleUnderVerticalField) {
  // H = Bz(h, rho); grad = (Bz(h, rho) - Bz(h + baseline, rho)) / baseline.
  const GradiometerCase cases[] = {
      {1, 0.5, 0, 0.5, 1600, 2800},
      {1, 0.5, 0.5, 0.5, 141.42135623730948, 82.49102169063781},
      {2, 1.0, 0.3, 0.5, 307.9619905348706, 405.3237044584982},
      {0.5, 0.3, 0.6, 0.3, -66.25386599999379, -357.24799106219916},
  };
  for (const GradiometerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " offset " << c.offset);
    const GradiometerPair g = GradiometerAnomaly({{1, 1, c.depth}, {0, 0, c.moment}}, 1 + c.offset,
                                                 1, {0, 0, 1}, c.baseline);
    EXPECT_NEAR(g.h, c.h, 1e-9);
    EXPECT_NEAR(g.gradient, c.gradient, 1e-9);
  }
}

TEST(GradiometerAnomaly, ShortBaselineIsTheVerticalDerivative) {
  // grad -> dH/dz (z down) = 100 m h (6 h^2 - 9 rho^2) / (h^2 + rho^2)^(7/2) for the vertical
  // dipole under a vertical field.
  const GradiometerCase cases[] = {
      {1, 0.5, 0, 1e-6, 1600, 9600},
      {1, 0.5, 0.5, 1e-6, 141.42135623730948, -424.2640687119285},
      {2, 1.0, 0.3, 1e-6, 307.9619905348706, 767.7231043162392},
      {0.5, 0.3, 0.6, 1e-6, -66.25386599999379, -662.5386599999377},
  };
  for (const GradiometerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " offset " << c.offset);
    const GradiometerPair g =
        GradiometerAnomaly({{0, 0, c.depth}, {0, 0, c.moment}}, 0, c.offset, {0, 0, 1}, c.baseline);
    EXPECT_NEAR(g.h, c.h, 1e-9);
    EXPECT_NEAR(g.gradient, c.gradient, 1e-5 * std::abs(c.gradient));
  }
}

TEST(GradiometerAnomaly, ReadsTheFieldAlongTheMainField) {
  // An induced dipole under an inclined field raises H over it, the gradient positive there;
  // an east-pointing dipole under a north field: no total-field anomaly straight above (its
  // field there is east), so both vanish.
  const Vector3 inclined = FieldUnitVector({70, 0}, 0);
  const PointDipole induced{{0, 0, 0.8}, {0.5 * inclined[0], 0.5 * inclined[1], 0.5 * inclined[2]}};
  const GradiometerPair above = GradiometerAnomaly(induced, 0, -0.1, inclined, 0.5);
  EXPECT_GT(above.h, 0);
  EXPECT_GT(above.gradient, 0);
  const GradiometerPair none = GradiometerAnomaly({{0, 0, 1}, {1, 0, 0}}, 0, 0, {0, 1, 0}, 0.5);
  EXPECT_NEAR(none.h, 0, 1e-12);
  EXPECT_NEAR(none.gradient, 0, 1e-12);
}

}  // namespace
}  // namespace zelvane::targets
