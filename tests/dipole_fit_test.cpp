// Point dipoles fitted to synthetic windows: the readings made with the forward model over
// passes driven both ways, with a level of its own on every sensor and component, the raw main
// field on the three-component cart, and 1 nT of Gaussian noise on every component.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "SyntheticSurvey.h"
#include "targets/DipoleField.h"
#include "targets/DipoleFit.h"

namespace zelvane::targets {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr double kSensorSpacing = 0.3;
// With twelve sensors this is 3.6 m. Passes spaced by it keep the 0.3 m sensor spacing across the
// seam: for two passes the nearest sensors run at x = -0.15 and x = 0.15.
constexpr double kSwath = kSensorSpacing * kSensorCount;

// What Survey drives and measures. The tests change a few fields and keep the rest, so a changed
// default moves the readings of nearly every test here. SettingsOf must be given the same window,
// or the fit works with another variant or field direction than the readings were made with.
struct SurveyWindow {
  ConverterVariant variant = ConverterVariant::Gradiometer;
  std::vector<PointDipole> dipoles;
  Vector3 mainField{};  // nT, map frame: what the three-component cart reads besides the anomaly
  Vector3 fieldUnit = FieldUnitVector({70, 0}, 0);
  int passes = 2;        // side by side, driven north and south in turn, centred on x = 0
  double halfWidth = 2;  // the window: |x| and |y| within these, metres
  double halfLength = 2;
  double step = 0.13;    // metres between readings along a pass
  bool bothWays = true;  // false: every pass driven north
  double noiseNt = 1;
  std::uint64_t seed = 1;
};

Vector3 Scaled(const Vector3& v, double s) { return {v[0] * s, v[1] * s, v[2] * s}; }

// Simulates the drive pass by pass, row by row and sensor by sensor. All random numbers come from
// one generator in loop order, levels first, so a seed gives the same readings only while that
// order and the number of draws stay the same.
std::vector<FitReading> Survey(const SurveyWindow& w) {
  testing::Noise noise(w.seed);
  double level[kSensorCount][3];
  // Drawn once and held over all passes: a level belongs to the sensor, not to the place. Three
  // are drawn per sensor for both variants, though the gradiometer uses only the first two.
  for (auto& sensor : level)
    for (double& component : sensor) component = 40 * (2 * noise.Uniform() - 1);
  std::vector<FitReading> readings;
  for (int pass = 0; pass < w.passes; ++pass) {
    // Centres the passes around x = 0: two passes lie at -1.8 and +1.8 m, a single one at 0.
    const double centre = (pass - 0.5 * (w.passes - 1)) * kSwath;
    const bool north = !w.bothWays || pass % 2 == 0;
    const double heading = north ? 0 : kPi;
    // y runs from south to north on southbound passes too; only the heading and the sensors' sides
    // change. The 1e-9 keeps the last row when the steps fit the length exactly and the summed y
    // lands a rounding error beyond it. The defaults give 31 rows, from -2 to 1.9 m.
    for (double y = -w.halfLength; y <= w.halfLength + 1e-9; y += w.step) {
      for (int k = 0; k < kSensorCount; ++k) {
        // Sensor k rides (k - 5.5) * 0.3 m right of the cart's centre line.
        const double right = (k - 0.5 * (kSensorCount - 1)) * kSensorSpacing;
        // Driven south, the cart's right is west, so the sensors change sides: on the pass centred
        // at 1.8 m, sensor 0 (right = -1.65) runs at x = 3.45 when southbound and at 0.15 when
        // northbound.
        const double x = centre + (north ? right : -right);
        // Sensors outside the window give no reading and draw no noise. With the default half
        // width each of the two passes keeps seven sensors, so the window holds 7 * 2 * 31 = 434
        // readings.
        if (std::abs(x) > w.halfWidth) continue;
        FitReading r{x, y, heading, k, {}};
        if (w.variant == ConverterVariant::ThreeComponent) {
          Vector3 field = w.mainField;
          for (const PointDipole& d : w.dipoles) {
            // The sensors ride at z = 0 and z counts downward, so a dipole's third coordinate is
            // its depth below them.
            const Vector3 b = DipoleAnomaly(d, {x, y, 0});
            for (int c = 0; c < 3; ++c) field[c] += b[c];
          }
          // The field is summed in the map frame and turned once; the level is added after the
          // turn because it stays with the sensor. This is what separates the two over passes
          // driven both ways: the horizontal main field changes sign in the cart's frame, the
          // level does not.
          const Vector3 cart = MapToCart(field, heading);
          for (int c = 0; c < 3; ++c)
            r.values[c] = level[k][c] + cart[c] + w.noiseNt * noise.Gauss();
        } else {
          GradiometerPair sum;
          for (const PointDipole& d : w.dipoles) {
            // The 0.5 m baseline must equal the one in SettingsOf, or the fit would model a
            // different gradient than the one made here.
            const GradiometerPair g = GradiometerAnomaly(d, x, y, w.fieldUnit, 0.5);
            sum.h += g.h, sum.gradient += g.gradient;
          }
          r.values[0] = level[k][0] + sum.h + w.noiseNt * noise.Gauss();
          // The same noise figure serves both channels, as nT on the field and as nT/m on the
          // gradient. The third value stays zero.
          r.values[1] = level[k][1] + sum.gradient + w.noiseNt * noise.Gauss();
        }
        readings.push_back(r);
      }
    }
  }
  return readings;
}

DipoleFitSettings SettingsOf(const SurveyWindow& w) { return {w.variant, w.fieldUnit, 0.5}; }

double Norm(const Vector3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The angle between two vectors of any length other than zero. Rounding can push the cosine of
// parallel vectors just past 1, where acos gives NaN, hence the clamp. A zero vector still gives
// NaN, which fails the tests' "less than 5" checks.
double AngleDeg(const Vector3& a, const Vector3& b) {
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (Norm(a) * Norm(b));
  return std::acos(std::clamp(c, -1.0, 1.0)) / kDegree;
}

// Used on refused and unconverged results too: their numbers must be finite whether or not the fit
// succeeded.
bool AllFinite(const DipoleFitResult& r) {
  const double numbers[] = {
      r.x,   r.y,           r.depth,  r.moment[0], r.moment[1],  r.moment[2],  r.momentMagnitude,
      r.fit, r.amplitudeNt, r.sigmaX, r.sigmaY,    r.sigmaDepth, r.residualRms};
  for (double v : numbers)
    if (!std::isfinite(v)) return false;
  return true;
}

const Vector3 kInduced = FieldUnitVector({70, 0}, 0);  // the main field's direction
// 0.48^2 + 0.64^2 + 0.6^2 = 1, so scaling it by a moment gives exactly that magnitude.
const Vector3 kRemanent{0.48, -0.64, -0.6};            // a unit vector, pointing up
const Vector3 kVerticalField{0, 0, 48600};             // nT
// Unlike the vertical field this one has a horizontal part that turns with the cart: its 17700 nT
// north reads as Hy = +17700 on a northbound pass and -17700 on a southbound one, far above any
// anomaly in these tests.
const Vector3 kInclinedField{1500, 17700, 48600};      // nT: about 70 degrees

struct FitCase {
  const char* name;
  ConverterVariant variant;
  Vector3 position;   // x, y, depth
  Vector3 direction;  // of the moment
  // The moments grow with depth so that the anomaly stays well above the 1 nT noise: a vertical
  // dipole of 0.02 at 0.2 m would peak at 200 * 0.02 / 0.008 = 500 nT, one of 1.0 at 1.5 m at
  // about 59 nT.
  double moment;      // A m^2
  Vector3 mainField;  // three-component only
  std::uint64_t seed;
};

constexpr auto kThree = ConverterVariant::ThreeComponent;
constexpr auto kGrad = ConverterVariant::Gradiometer;

// Every case starts from the same point, the window's centre at 0.7 m depth, so the fit has to
// find both shallower and deeper sources. The errors of all cases are also pooled to check the
// reported sigmas, which a single case could not do.
TEST(FitDipole, FindsSingleDipolesInRawWindows) {
  const FitCase cases[] = {
      {"3C induced 0.2 m", kThree, {0.12, -0.21, 0.2}, kInduced, 0.02, kInclinedField, 11},
      {"3C induced 0.5 m", kThree, {-0.27, 0.08, 0.5}, kInduced, 0.1, kVerticalField, 12},
      {"3C induced 1.0 m", kThree, {0.31, 0.26, 1.0}, kInduced, 0.5, kInclinedField, 13},
      {"3C induced 1.5 m", kThree, {-0.05, -0.33, 1.5}, kInduced, 1.0, kInclinedField, 14},
      {"3C remanent 0.2 m", kThree, {-0.14, 0.17, 0.2}, kRemanent, 0.02, kVerticalField, 15},
      {"3C remanent 0.5 m", kThree, {0.22, -0.04, 0.5}, kRemanent, 0.1, kInclinedField, 16},
      {"3C remanent 1.0 m", kThree, {-0.36, -0.12, 1.0}, kRemanent, 0.5, kVerticalField, 17},
      {"3C remanent 1.5 m", kThree, {0.09, 0.35, 1.5}, kRemanent, 1.0, kInclinedField, 18},
      {"grad induced 0.2 m", kGrad, {0.12, -0.21, 0.2}, kInduced, 0.02, {}, 21},
      {"grad induced 0.5 m", kGrad, {-0.27, 0.08, 0.5}, kInduced, 0.1, {}, 22},
      {"grad induced 1.0 m", kGrad, {0.31, 0.26, 1.0}, kInduced, 0.5, {}, 23},
      {"grad induced 1.5 m", kGrad, {-0.05, -0.33, 1.5}, kInduced, 1.0, {}, 24},
      {"grad remanent 0.2 m", kGrad, {-0.14, 0.17, 0.2}, kRemanent, 0.02, {}, 25},
      {"grad remanent 0.5 m", kGrad, {0.22, -0.04, 0.5}, kRemanent, 0.1, {}, 26},
      {"grad remanent 1.0 m", kGrad, {-0.36, -0.12, 1.0}, kRemanent, 0.5, {}, 27},
      {"grad remanent 1.5 m", kGrad, {0.09, 0.35, 1.5}, kRemanent, 1.0, {}, 28},
  };
  int beyondThreeSigma = 0, coordinates = 0;
  double sumSquaredZ = 0;
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyWindow w;
    w.variant = c.variant;
    w.dipoles = {{c.position, Scaled(c.direction, c.moment)}};
    w.mainField = c.mainField;
    w.seed = c.seed;
    const std::vector<FitReading> readings = Survey(w);
    const DipoleFitResult r = FitDipole(readings, SettingsOf(w), {0, 0, 0.7});
    // A failed ASSERT leaves the whole test, so the remaining cases and the pooled sigma checks do
    // not run either.
    ASSERT_TRUE(r.converged) << r.reason;
    EXPECT_EQ(r.readingsUsed, static_cast<int>(readings.size()));
    EXPECT_NEAR(r.x, c.position[0], 0.05);
    EXPECT_NEAR(r.y, c.position[1], 0.05);
    EXPECT_NEAR(r.depth, c.position[2], 0.1 * c.position[2]);
    EXPECT_LT(AngleDeg(r.moment, c.direction), 5);
    EXPECT_NEAR(r.momentMagnitude, c.moment, 0.1 * c.moment);
    EXPECT_GT(r.fit, 0.9);
    // The expected amplitude is signed and taken straight above the true source: Hz for the
    // three-component cart, the anomaly along the main field for the gradiometer. The upward
    // moments make it negative, for example 200 * 0.1 * -0.6 / 0.125 = -96 nT for the
    // three-component cart at 0.5 m, so the tolerance below needs the absolute value.
    const Vector3 above = DipoleAnomaly(w.dipoles[0], {c.position[0], c.position[1], 0});
    const double peak =
        c.variant == kThree
            ? above[2]
            : above[0] * w.fieldUnit[0] + above[1] * w.fieldUnit[1] + above[2] * w.fieldUnit[2];
    EXPECT_NEAR(r.amplitudeNt, peak, 0.1 * std::abs(peak));
    EXPECT_NEAR(r.residualRms, 1, 0.15);  // the noise's 1 nT (nT/m)
    const double errors[] = {r.x - c.position[0], r.y - c.position[1], r.depth - c.position[2]};
    const double sigmas[] = {r.sigmaX, r.sigmaY, r.sigmaDepth};
    for (int i = 0; i < 3; ++i) {
      EXPECT_GT(sigmas[i], 0);
      EXPECT_LT(sigmas[i], 0.02);
      // The error in units of its own sigma: 4 mm off with a sigma of 2 mm gives 2.
      const double z = errors[i] / sigmas[i];
      beyondThreeSigma += std::abs(z) > 3;
      sumSquaredZ += z * z;
      ++coordinates;
    }
  }
  // Honest sigmas: the errors scatter like them, neither far beyond nor far within.
  EXPECT_LE(beyondThreeSigma, 1);
  // Sixteen cases give 48 values. For correct sigmas and normal errors their rms is near 1 with a
  // scatter of about 0.1, and 48 * 0.0027 = 0.13 of them are expected beyond three sigma, so one
  // is let through.
  const double rmsZ = std::sqrt(sumSquaredZ / coordinates);
  EXPECT_GT(rmsZ, 0.6);
  EXPECT_LT(rmsZ, 1.5);
}

// The windows hold levels, noise and, for the three-component cart, the main field, but no dipole.
// Either outcome of the fit is accepted; if it converges, its fit figure must stay low, so levels
// and main field must not count as explained by the dipole.
TEST(FitDipole, PureNoiseExplainsLittle) {
  for (ConverterVariant variant : {kThree, kGrad}) {
    for (std::uint64_t seed : {31, 32, 33}) {
      SCOPED_TRACE(::testing::Message() << (variant == kThree ? "3C" : "grad") << " seed " << seed);
      SurveyWindow w;
      w.variant = variant;
      w.mainField = kInclinedField;
      w.seed = seed;
      const DipoleFitResult r = FitDipole(Survey(w), SettingsOf(w), {0, 0, 0.7});
      EXPECT_TRUE(AllFinite(r));
      if (r.converged) {
        EXPECT_LT(r.fit, 0.1);
      }
    }
  }
}

TEST(FitDipole, TwoCloseDipolesGiveOneBetweenThemOrALowFit) {
  // Two equal induced dipoles 0.5 m apart across, at (-0.25, 0.1) and (0.25, 0.1): the fit
  // puts one dipole midway between them, deeper. Where they are shallow enough to be told apart
  // it explains them poorly (and its position along the profiles is off by several cm).
  struct Pair {
    double depth;
    bool lowFit;
  };
  const Pair cases[] = {{0.3, true}, {0.7, false}, {1.2, false}};
  for (ConverterVariant variant : {kThree, kGrad}) {
    for (const Pair& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << (variant == kThree ? "3C" : "grad") << " depth " << c.depth);
      SurveyWindow w;
      w.variant = variant;
      w.mainField = kInclinedField;
      // Scaling with the cube of the depth keeps each dipole's peak the same in all cases (a
      // vertical one would give 200 * 0.3 = 60 nT), so only the ratio of separation to depth
      // changes: 0.5 / 0.3 = 1.7 for the shallow pair, 0.5 / 1.2 = 0.4 for the deepest.
      const double moment = 0.3 * c.depth * c.depth * c.depth;
      w.dipoles = {{{-0.25, 0.1, c.depth}, Scaled(kInduced, moment)},
                   {{0.25, 0.1, c.depth}, Scaled(kInduced, moment)}};
      const DipoleFitResult r = FitDipole(Survey(w), SettingsOf(w), {0, 0, 0.7});
      ASSERT_TRUE(r.converged) << r.reason;
      EXPECT_NEAR(r.x, 0, 0.05);
      // Two sources side by side make a wider anomaly than one, and a single dipole widens its own
      // by lying deeper.
      EXPECT_GT(r.depth, c.depth);
      if (c.lowFit) {
        EXPECT_LT(r.fit, 0.9);
      } else {
        EXPECT_NEAR(r.y, 0.1, 0.05);
        EXPECT_GT(r.fit, 0.9);
      }
    }
  }
}

TEST(FitDipole, ConvergesFromAStartHalfAMetreOff) {
  struct OffStart {
    ConverterVariant variant;
    Vector3 position;
    DipoleFitStart start;
  };
  // The starts lie about 0.5 m off horizontally, for example 0.35 m both east and north, and also
  // miss the depth: 0.7 m too shallow for the 1.0 m sources, 1.0 m too deep for the 0.5 m ones.
  const OffStart cases[] = {
      {kThree, {0.2, -0.1, 1.0}, {0.55, 0.25, 0.3}},
      {kThree, {-0.3, 0.2, 0.5}, {-0.3, -0.3, 1.5}},
      {kGrad, {0.2, -0.1, 1.0}, {-0.15, -0.45, 0.3}},
      {kGrad, {-0.3, 0.2, 0.5}, {0.2, 0.2, 1.5}},
  };
  for (const OffStart& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.variant == kThree ? "3C" : "grad") << " depth " << c.position[2]);
    SurveyWindow w;
    w.variant = c.variant;
    w.mainField = kInclinedField;
    w.dipoles = {{c.position, Scaled(kRemanent, 0.4 * c.position[2] * c.position[2])}};
    const DipoleFitResult r = FitDipole(Survey(w), SettingsOf(w), c.start);
    ASSERT_TRUE(r.converged) << r.reason;
    EXPECT_NEAR(r.x, c.position[0], 0.05);
    EXPECT_NEAR(r.y, c.position[1], 0.05);
    EXPECT_NEAR(r.depth, c.position[2], 0.1 * c.position[2]);
  }
}

TEST(FitDipole, ThreeComponentSurveyDrivenOneWay) {
  // Every pass north: the main field's horizontal part cannot be told from the Hx, Hy levels
  // and is taken by them; the dipole is still found.
  SurveyWindow w;
  w.variant = kThree;
  w.mainField = kInclinedField;
  // Each sensor now sees the horizontal main field with the same sign on both passes, so only the
  // sum of level and field is determined.
  w.bothWays = false;
  w.dipoles = {{{0.15, 0.3, 0.8}, Scaled(kInduced, 0.3)}};
  const DipoleFitResult r = FitDipole(Survey(w), SettingsOf(w), {0, 0, 0.7});
  ASSERT_TRUE(r.converged) << r.reason;
  EXPECT_NEAR(r.x, 0.15, 0.05);
  EXPECT_NEAR(r.y, 0.3, 0.05);
  EXPECT_NEAR(r.depth, 0.8, 0.08);
  EXPECT_NEAR(r.momentMagnitude, 0.3, 0.03);
  EXPECT_GT(r.fit, 0.9);
}

TEST(FitDipole, LeavesOutReadingsItCannotUse) {
  SurveyWindow w;
  w.variant = kGrad;
  w.dipoles = {{{0.1, 0.1, 0.6}, Scaled(kInduced, 0.1)}};
  std::vector<FitReading> readings = Survey(w);
  // Counted before the unusable readings are appended, so the check on readingsUsed shows that
  // exactly those were left out.
  const int good = static_cast<int>(readings.size());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  readings.push_back({0, 0, 0, 3, {nan, 1, 0}});
  readings.push_back({0, 0, 0, 3, {1, inf, 0}});
  readings.push_back({nan, 0, 0, 3, {1, 1, 0}});
  // Sensor numbers run from 0 to 11, so 12 and -1 are just outside and have no level to belong to.
  // Their values are finite but huge: if they were let in, the fitted position would show it as
  // well as the count.
  readings.push_back({0, 0, 0, 12, {1e6, 1e6, 0}});
  readings.push_back({0, 0, 0, -1, {1e6, 1e6, 0}});
  const DipoleFitResult r = FitDipole(readings, SettingsOf(w), {0, 0, 0.7});
  ASSERT_TRUE(r.converged) << r.reason;
  EXPECT_EQ(r.readingsUsed, good);
  EXPECT_NEAR(r.x, 0.1, 0.05);
  EXPECT_NEAR(r.depth, 0.6, 0.06);
}

TEST(FitDipole, RefusesWhatCannotBeFitted) {
  SurveyWindow w;
  w.variant = kGrad;
  w.dipoles = {{{0.1, 0.1, 0.6}, Scaled(kInduced, 0.1)}};
  const std::vector<FitReading> readings = Survey(w);
  // All from the first row, so from five different sensors: their ten values could not even settle
  // those sensors' ten levels, let alone a dipole.
  const std::vector<FitReading> few(readings.begin(), readings.begin() + 5);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<FitReading> allNan = readings;
  // Only the first value is spoiled and the gradient stays finite. One unusable value is enough to
  // drop the whole reading, so none remain and the reason is the same as for no readings.
  for (FitReading& r : allNan) r.values[0] = nan;
  struct Refusal {
    const char* name;
    // A view, not a copy: the vectors it points to must outlive the table. The empty braces make
    // an empty span.
    std::span<const FitReading> readings;
    DipoleFitSettings settings;
    DipoleFitStart start;
    const char* reason;
  };
  const DipoleFitSettings grad = SettingsOf(w);
  const Refusal cases[] = {
      {"no readings", {}, grad, {0, 0, 0.7}, "too few readings for the parameters"},
      {"five readings", few, grad, {0, 0, 0.7}, "too few readings for the parameters"},
      {"no finite value", allNan, grad, {0, 0, 0.7}, "too few readings for the parameters"},
      {"start not finite",
       readings,
       grad,
       {nan, 0, 0.7},
       "the start is not a finite position with a positive depth"},
      {"start above the sensors",
       readings,
       grad,
       {0, 0, -0.5},
       "the start is not a finite position with a positive depth"},
      {"no field direction",
       readings,
       {kGrad, {0, 0, 0}, 0.5},
       {0, 0, 0.7},
       "no main field direction"},
      {"field direction not finite",
       readings,
       {kGrad, {nan, 0, 1}, 0.5},
       {0, 0, 0.7},
       "no main field direction"},
      {"no baseline",
       readings,
       {kGrad, w.fieldUnit, 0},
       {0, 0, 0.7},
       "the gradient baseline is not a positive length"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const DipoleFitResult r = FitDipole(c.readings, c.settings, c.start);
    EXPECT_FALSE(r.converged);
    // The wording itself is compared, so a changed message in the fit has to be changed here too.
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_TRUE(AllFinite(r));
  }
  // Flat readings: nothing but levels.
  std::vector<FitReading> flat = readings;
  // Each sensor repeats the same values everywhere, sensor 7 for example always 70 and -3, so the
  // levels account for everything and nothing is left for a dipole. The input itself is valid; the
  // refusal comes from what it contains.
  for (FitReading& r : flat) r.values = {10.0 * r.sensor, -3, 0};
  const DipoleFitResult r = FitDipole(flat, grad, {0, 0, 0.7});
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.reason, "the readings hold no anomaly");
}

TEST(FitDipole, LargeWindowInTime) {
  // About 3000 readings: two passes of 16 m. A hectare holds a few dozen targets, so one fit
  // must take well under 50 ms; the time is printed for the record.
  for (ConverterVariant variant : {kThree, kGrad}) {
    SCOPED_TRACE(variant == kThree ? "3C" : "grad");
    SurveyWindow w;
    w.variant = variant;
    w.mainField = kInclinedField;
    // At 3.6 m the window takes in all sensors of both passes, the outermost running at 3.45 m.
    w.halfWidth = kSwath;
    w.halfLength = 8;
    w.dipoles = {{{0.4, -1.3, 0.8}, Scaled(kRemanent, 0.3)}};
    const std::vector<FitReading> readings = Survey(w);
    // 2 passes * 12 sensors * 124 rows, as 16 m / 0.13 m gives 123 full steps. A change to the
    // step, the spacing or the window's edge rule shows here before the timing is read.
    ASSERT_EQ(readings.size(), 2976u);
    // Processor time, so waiting for other processes does not count. The survey is made before the
    // clock is read, which leaves only the fit in the measurement.
    const std::clock_t begin = std::clock();
    // The start is 0.5 m from the source: 0.4 m across and 0.3 m along.
    const DipoleFitResult r = FitDipole(readings, SettingsOf(w), {0, -1, 0.7});
    const double ms = static_cast<double>(std::clock() - begin) * 1000.0 / CLOCKS_PER_SEC;
    std::printf("%s: %zu readings fitted in %.1f ms of processor time\n",
                variant == kThree ? "three-component" : "gradiometer", readings.size(), ms);
    ASSERT_TRUE(r.converged) << r.reason;
    EXPECT_NEAR(r.x, 0.4, 0.05);
    EXPECT_NEAR(r.y, -1.3, 0.05);
    EXPECT_NEAR(r.depth, 0.8, 0.08);
    EXPECT_LT(AngleDeg(r.moment, kRemanent), 5);
  }
}

}  // namespace
}  // namespace zelvane::targets
