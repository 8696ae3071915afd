#include "survey_field.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

// Field frame: X across the profiles, Y along them, metres. X = 0, Y = 0 is the corner where
// profile 0 starts; the profiles run a little north of east (up, even profiles) and back west
// (odd profiles), and +X lies to the right of the up direction, a little west of south.
//
// The cart is driven where the encoder placement of a reversive log puts its sensors:
// - up (even P): the GPS antenna follows the line X = P * s (s = sensor 11's lateral offset,
//   the profile spacing), sensor k sits x_k to its right (+X) and y_k behind it (-Y);
// - back (odd P): the antenna follows X = (P + 1) * s, sensor k sits x_k to the right of travel
//   (-X) and y_k behind it (+Y).
// The encoder count measures the field Y of the row of sensor 11: the operator sets it at the
// baseline where the profile starts (Y = 0 going up, Y = the profile length coming back) and the
// wheel counts up or down from there. Count * scale / 1000 plus the placement's offset term
// (y_11 - y_k up, y_k - y_11 back) is then the field Y of sensor k on every pass.
//
// The readings of each sensor come from its true field position (the antenna's track, the
// cart's yaw and the mounting offsets), so an object shows at the same place on every pass that
// crosses it. The GPS track is the antenna's true position with a small correlated noise,
// written with 4 decimals of a minute and refreshed every few samples.

namespace synthetic_log {
namespace {

constexpr double kEncoderScaleMm = 2.5;  // millimetres per count, as the header states

// The field's corner (X = 0, Y = 0) and the direction of +Y: an angle north of east, radians.
constexpr double kCornerLatitude = 55.49563;   // degrees north
constexpr double kCornerLongitude = 37.21208;  // degrees east
constexpr double kFieldSkew =
    0.05;  // about 2.9 degrees: the latitude text changes every few metres

constexpr double kSensorHeight = 0.35;    // metres above ground
constexpr double kGradiometerBase = 0.5;  // metres between the two gradiometer probes

// Normal field: inclination about 71 degrees; the total-field anomaly is the anomaly vector
// projected on the normal field's direction (down and north).
constexpr double kNormalDown = 0.945;
constexpr double kNormalNorth = 0.326;
constexpr double kNormalVertical = 48600.0;  // nT, the vertical component
constexpr double kNormalTotal = 50000.0;     // nT

// Buried objects, vertical dipoles, in the field frame.
struct BuriedObject {
  double x, y;    // metres
  double depth;   // metres below ground
  double moment;  // nT * m^3; negative for a reversed magnetisation
};

constexpr BuriedObject kBuriedObjects[] = {
    {18.2, 34.5, 1.1, 2500.0},  // a large iron object, the strongest anomaly
    {7.9, 12.0, 0.6, 250.0},    // small and shallow
    {29.5, 47.0, 1.5, 900.0},  {33.0, 15.5, 0.9, -300.0},  // remanent, reversed
    {11.0, 52.0, 2.0, 1200.0},                             // deep and broad
};

struct Vec2 {
  double x, y;
};

struct Anomaly {
  double bx, by, bz;  // nT: along +X, along +Y, down
};

// Field of the buried objects at (x, y), `height` metres above ground.
Anomaly anomalyAt(double x, double y, double height) {
  Anomaly a{0.0, 0.0, 0.0};
  for (const BuriedObject& o : kBuriedObjects) {
    const double dx = x - o.x;
    const double dy = y - o.y;
    const double h = o.depth + height;
    const double r2 = dx * dx + dy * dy + h * h;
    const double r = std::sqrt(r2);
    const double inv3 = 1.0 / (r2 * r);
    const double inv5 = inv3 / r2;
    a.bz += o.moment * (3.0 * h * h * inv5 - inv3);
    a.bx += o.moment * 3.0 * h * dx * inv5;
    a.by += o.moment * 3.0 * h * dy * inv5;
  }
  return a;
}

// Field of a dig-list field's dipoles at (x, y), `above` metres above the sensors' plane:
// B = 100 (3 (m.r) r / r^5 - m / r^3) nT for m in A m^2, r from the dipole to the point.
Anomaly dipolesAt(const TargetField& field, double x, double y, double above) {
  Anomaly a{0.0, 0.0, 0.0};
  for (const Dipole& d : field.dipoles) {
    const double rx = x - d.x, ry = y - d.y, rz = -(d.depth + above);
    const double r2 = rx * rx + ry * ry + rz * rz;
    const double r = std::sqrt(r2);
    const double inv3 = 1.0 / (r2 * r);
    const double dot = d.mx * rx + d.my * ry + d.mz * rz;
    a.bx += 100.0 * (3.0 * dot * rx / r2 - d.mx) * inv3;
    a.by += 100.0 * (3.0 * dot * ry / r2 - d.my) * inv3;
    a.bz += 100.0 * (3.0 * dot * rz / r2 - d.mz) * inv3;
  }
  return a;
}

// Geology, nT: a gradient across the field and a broad low along a filled channel that crosses
// it diagonally, from (0, 40) to (39.6, 18).
double geologyAt(double x, double y) {
  constexpr double kChannelAx = 0.0, kChannelAy = 40.0, kChannelBx = 39.6, kChannelBy = 18.0;
  const double ux = kChannelBx - kChannelAx;
  const double uy = kChannelBy - kChannelAy;
  const double distance =
      ((x - kChannelAx) * uy - (y - kChannelAy) * ux) / std::sqrt(ux * ux + uy * uy);
  const double w = distance / 3.0;
  return 0.8 * x - 0.3 * y - 14.0 / (1.0 + w * w);
}

// Per-sensor constant offsets of the instrument.
struct SensorOffsets {
  double a[kSensors];  // Hx (3c) or H (gradiometer), nT
  double b[kSensors];  // Hy (3c), nT, or grad(H) (gradiometer), nT/m
  double c[kSensors];  // Hz (3c), nT
};

SensorOffsets sensorOffsetsOf(Variant variant, Random& rng) {
  SensorOffsets o{};
  for (int k = 0; k < kSensors; ++k) {
    if (variant == Variant::ThreeComponent) {
      o.a[k] = 140.0 + 15.0 * rng.gauss();
      o.b[k] = -60.0 + 15.0 * rng.gauss();
      o.c[k] = 9.0 * rng.gauss();
    } else {
      o.a[k] = 6.0 * rng.gauss();
      o.b[k] = 1.5 * rng.gauss();
    }
  }
  return o;
}

// Field frame to degrees of the true track.
class FieldToGeographic {
 public:
  FieldToGeographic() {
    const double c = seriesCos(kFieldSkew);
    const double s = seriesSin(kFieldSkew);
    alongEast_ = c;
    alongNorth_ = s;
    acrossEast_ = s;  // +X: to the right of +Y
    acrossNorth_ = -c;
    metresPerDegree_ = kEarthRadius * kPi / 180.0;
    metresPerDegreeLon_ = metresPerDegree_ * seriesCos(kCornerLatitude * kPi / 180.0);
  }

  double east(Vec2 p) const { return p.x * acrossEast_ + p.y * alongEast_; }
  double north(Vec2 p) const { return p.x * acrossNorth_ + p.y * alongNorth_; }
  double latitude(double northMetres) const {
    return kCornerLatitude + northMetres / metresPerDegree_;
  }
  double longitude(double eastMetres) const {
    return kCornerLongitude + eastMetres / metresPerDegreeLon_;
  }

  // North component of a horizontal field-frame vector.
  double northOf(double vx, double vy) const { return vx * acrossNorth_ + vy * alongNorth_; }

 private:
  double alongEast_, alongNorth_, acrossEast_, acrossNorth_;
  double metresPerDegree_, metresPerDegreeLon_;
};

// State that lasts through the survey: the instrument, the wheel, the slow drift of the field.
struct SurveyState {
  Variant variant;
  Cart cart;
  SensorOffsets offsets;
  FieldToGeographic geo;
  double wheelFactor;  // encoder calibration error
  double drift = 0.0;  // nT, diurnal variation since the start
};

// GPS receiver: a fix every few samples, now and then none.
class GpsReceiver {
 public:
  // Returns the text "ddmm.mmmm;dddmm.mmmm" of the sample, or "0;0" without a fix.
  std::string_view sample(Random& rng, const FieldToGeographic& geo, Vec2 antenna) {
    if (leadingNoFix_ > 0) {
      --leadingNoFix_;
      return "0;0";
    }
    if (dropout_ > 0) {
      --dropout_;
      untilFix_ = 0;
      return "0;0";
    }
    if (untilFix_ <= 0 && length_ != 0 && rng.chance(0.015)) {
      dropout_ = rng.between(0, 3);
      untilFix_ = 0;
      return "0;0";
    }
    if (untilFix_ <= 0) {
      noiseEast_ = 0.85 * noiseEast_ + 0.007 * rng.gauss();
      noiseNorth_ = 0.85 * noiseNorth_ + 0.007 * rng.gauss();
      const double lat = geo.latitude(geo.north(antenna) + noiseNorth_);
      const double lon = geo.longitude(geo.east(antenna) + noiseEast_);
      char* p = text_;
      putDdmm(p, lat, 2, decimals_);
      *p++ = ';';
      putDdmm(p, lon, 3, decimals_);
      length_ = static_cast<std::size_t>(p - text_);
      untilFix_ = rng.between(2, 4);
    }
    --untilFix_;
    return std::string_view(text_, length_);
  }

  explicit GpsReceiver(int decimals) : decimals_(decimals) {}

  void startProfile(Random& rng) {
    leadingNoFix_ = rng.chance(0.35) ? rng.between(1, 3) : 0;
    untilFix_ = 0;
    dropout_ = 0;
    length_ = 0;
  }

 private:
  long long leadingNoFix_ = 0;
  long long untilFix_ = 0;
  long long dropout_ = 0;
  double noiseEast_ = 0.0, noiseNorth_ = 0.0;  // metres
  int decimals_;
  char text_[40] = {};
  std::size_t length_ = 0;
};

// The main field's unit vector along the field frame's X, Y and down: inclination about 71
// degrees, declination 0.
struct MainField {
  double x, y, down;
};
MainField mainFieldOf(const FieldToGeographic& geo) {
  const double norm = std::sqrt(kNormalDown * kNormalDown + kNormalNorth * kNormalNorth);
  // North in the field frame: the X and Y parts of a unit northward vector.
  const double northX = geo.northOf(1.0, 0.0), northY = geo.northOf(0.0, 1.0);
  return {kNormalNorth / norm * northX, kNormalNorth / norm * northY, kNormalDown / norm};
}

// One sensor's reading over a dig-list field at p, the cart heading along t with r to its right.
void writeTargetReading(OutFile& out, SurveyState& survey, const TargetField& field, Random& rng,
                        Vec2 p, Vec2 r, Vec2 t) {
  const MainField main = mainFieldOf(survey.geo);
  const Anomaly f = dipolesAt(field, p.x, p.y, 0.0);
  if (survey.variant == Variant::ThreeComponent) {
    const double mainX = kNormalTotal * main.x, mainY = kNormalTotal * main.y;
    const double hx = (mainX + f.bx) * r.x + (mainY + f.by) * r.y + field.noise * rng.gauss();
    const double hy = (mainX + f.bx) * t.x + (mainY + f.by) * t.y + field.noise * rng.gauss();
    const double hz = kNormalTotal * main.down + f.bz + survey.drift + field.noise * rng.gauss();
    for (double v : {hx, hy, hz}) {
      out.put(';');
      out.putInt(roundToInt(v));
    }
    return;
  }
  const auto total = [&main](const Anomaly& g) {
    return main.x * g.bx + main.y * g.by + main.down * g.bz;
  };
  const double lower = total(f);
  const double upper = total(dipolesAt(field, p.x, p.y, kGradiometerBase));
  const double h = kNormalTotal + lower + survey.drift + field.noise * rng.gauss();
  const double g = (lower - upper) / kGradiometerBase + field.noise * rng.gauss();
  out.put(';');
  out.putInt(roundToInt(h));
  out.put(';');
  out.putInt(roundToInt(g));
}

void writeProfile(SurveyState& survey, Random& rng, int profile, const SurveySize& size,
                  const std::filesystem::path& path) {
  const double profileLength = size.profileLength;  // metres along Y, baseline to end line
  const bool three = survey.variant == Variant::ThreeComponent;
  const Cart& cart = survey.cart;
  double xm[kSensors];
  double ym[kSensors];
  for (int k = 0; k < kSensors; ++k) {
    xm[k] = cart.offsetXcm[k] / 100.0;
    ym[k] = cart.offsetYcm[k] / 100.0;
  }
  const double spacing = xm[kSensors - 1];
  const double rowBehind = ym[kSensors - 1];  // the encoder's row: sensor 11, behind the antenna

  const bool up = profile % 2 == 0;
  const double travel = up ? 1.0 : -1.0;  // sign of Y along the direction of travel
  const int strip = size.overlapping ? profile / 2 : profile;
  const double lineX = spacing * (up ? strip : strip + 1);
  const double baselineY = up ? 0.0 : profileLength;

  OutFile out(path.string());
  LogHeaderText header;
  header.variant = survey.variant;
  header.profile = profile;
  header.direction = 1;
  char title[160];
  std::snprintf(title, sizeof title, "Magnetometer cart, 12 sensors, %s. Field A, profile %02d, %s",
                three ? "three-component" : "gradiometer", profile,
                up ? "up the field" : "back down the field");
  header.title = title;
  writeLogHeader(out, header, cart);

  // The cart starts with its sensor-11 row on the baseline, within a few centimetres.
  Vec2 antenna{lineX + 0.03 * rng.gauss(), baselineY + travel * rowBehind + 0.03 * rng.gauss()};
  double slope = 0.0;  // lateral drift of the antenna, metres of X per metre travelled
  double speed = 0.17 * (1.0 + 0.08 * rng.gauss());  // metres per sample
  double travelled = 0.0;
  GpsReceiver gps(size.gpsDecimals);
  gps.startProfile(rng);
  int missing[kSensors] = {};

  for (long long i = 0;; ++i) {
    if (i > 0) {
      speed += 0.003 * rng.gauss() + 0.06 * (0.17 - speed);
      if (speed < 0.14) speed = 0.14;
      if (speed > 0.21) speed = 0.21;
      slope = 0.9 * slope - 0.02 * (antenna.x - lineX) + 0.004 * rng.gauss();
    }
    // Direction of travel T and its right R in the field frame; the cart is yawed along T.
    const double norm = std::sqrt(1.0 + slope * slope);
    const Vec2 t{slope / norm, travel / norm};
    const Vec2 r{t.y, -t.x};
    if (i > 0) {
      antenna.x += speed * t.x;
      antenna.y += speed * t.y;
      travelled += speed;
    }
    Vec2 sensor[kSensors];
    for (int k = 0; k < kSensors; ++k) {
      sensor[k] =
          Vec2{antenna.x + xm[k] * r.x - ym[k] * t.x, antenna.y + xm[k] * r.y - ym[k] * t.y};
    }
    const double rowY = sensor[kSensors - 1].y;
    if (i > 0 && (up ? rowY > profileLength : rowY < 0.0)) break;
    if (size.maxSamples > 0 && i >= size.maxSamples) break;

    survey.drift += 0.0015 + 0.01 * rng.gauss();

    out.put(gps.sample(rng, survey.geo, antenna));

    // Encoder: the wheel's travel, from the baseline value set at the start.
    const double encoderY = baselineY + travel * survey.wheelFactor * travelled;
    out.put(';');
    out.putInt(static_cast<long long>(std::floor(encoderY * 1000.0 / kEncoderScaleMm)));

    for (int k = 0; k < kSensors; ++k) {
      bool absent = false;
      if (missing[k] > 0) {
        --missing[k];
        absent = true;
      } else if (rng.chance(0.0008)) {
        missing[k] = rng.chance(0.2) ? 1 : 0;
        absent = true;
      }
      if (absent) {
        out.put(three ? ";0;0;0" : ";0;0");
        continue;
      }
      const Vec2 p = sensor[k];
      const SensorOffsets& o = survey.offsets;
      if (size.targets != nullptr) {
        writeTargetReading(out, survey, *size.targets, rng, p, r, t);
        continue;
      }
      const Anomaly f = anomalyAt(p.x, p.y, kSensorHeight);
      const double geology = geologyAt(p.x, p.y);
      if (three) {
        // Hx along the cart's right, Hy along its travel, Hz down.
        const double hx = o.a[k] + f.bx * r.x + f.by * r.y + 2.0 * rng.gauss();
        const double hy = o.b[k] + f.bx * t.x + f.by * t.y + 2.0 * rng.gauss();
        const double hz =
            kNormalVertical + o.c[k] + f.bz + geology + survey.drift + 1.5 * rng.gauss();
        out.put(';');
        out.putInt(roundToInt(hx));
        out.put(';');
        out.putInt(roundToInt(hy));
        out.put(';');
        out.putInt(roundToInt(hz));
      } else {
        const FieldToGeographic& geo = survey.geo;
        auto total = [&geo](const Anomaly& g) {
          return kNormalDown * g.bz + kNormalNorth * geo.northOf(g.bx, g.by);
        };
        const Anomaly upper = anomalyAt(p.x, p.y, kSensorHeight + kGradiometerBase);
        const double lower = total(f);
        const double h = kNormalTotal + o.a[k] + lower + geology + survey.drift + 0.6 * rng.gauss();
        const double g = o.b[k] + (lower - total(upper)) / kGradiometerBase + 1.5 * rng.gauss();
        out.put(';');
        out.putInt(roundToInt(h));
        out.put(';');
        out.putInt(roundToInt(g));
      }
    }
    out.endLine();
  }
  out.close();
}

}  // namespace

SurveySize surveySizeOf(int profiles, long long samples) {
  SurveySize size;
  size.profiles = profiles;
  size.profileLength = static_cast<double>(samples) * 0.22;  // faster than the cart ever goes
  size.maxSamples = samples;
  return size;
}

std::vector<std::filesystem::path> writeSurvey(const std::filesystem::path& dir, Variant variant,
                                               std::uint64_t seed, const SurveySize& size) {
  std::filesystem::create_directories(dir);
  Random rng(seed);
  SurveyState survey{variant, cartOf(variant), sensorOffsetsOf(variant, rng), FieldToGeographic{},
                     1.0 + 0.002 * rng.gauss()};
  // A dig-list field checks places against the truth: its wheel is calibrated exactly, so that
  // the encoder frame is the field's own (a wheel 0.2 % off moves a place 0.2 m in 100 m).
  if (size.targets != nullptr) survey.wheelFactor = 1.0;
  std::vector<std::filesystem::path> written;
  for (int profile = 0; profile < size.profiles; ++profile) {
    char name[32];
    std::snprintf(name, sizeof name, size.profiles > 100 ? "line_%04d.csv" : "line_%02d.csv",
                  profile);
    const std::filesystem::path path = dir / name;
    writeProfile(survey, rng, profile, size, path);
    written.push_back(path);
  }
  return written;
}

std::vector<Dipole> scatterDipoles(std::uint64_t seed, double width, double length) {
  Random rng(seed);
  const MainField main = mainFieldOf(FieldToGeographic{});
  std::vector<Dipole> dipoles;
  constexpr double kMargin = 4.0, kApart = 7.0;
  for (int attempt = 0; attempt < 4000; ++attempt) {
    const double x = kMargin + rng.uniform() * (width - 2 * kMargin);
    const double y = kMargin + rng.uniform() * (length - 2 * kMargin);
    bool clear = true;
    for (const Dipole& d : dipoles)
      if ((d.x - x) * (d.x - x) + (d.y - y) * (d.y - y) < kApart * kApart) clear = false;
    if (!clear) continue;
    const double depth = 0.2 + 1.3 * rng.uniform();
    // The peak |Hz| of a vertical dipole is 200 m / depth^3: a peak of 3 to 300 nT.
    const double u = rng.uniform();
    const double peak = 3.0 * (1.0 + 99.0 * u * u * u);  // 3 .. 300, mostly weak ones
    const double moment = peak * depth * depth * depth / 200.0;
    const bool remanent = dipoles.size() % 2 == 1;
    double ux = main.x, uy = main.y, uz = main.down;
    if (remanent) {
      // A direction uniform on the sphere.
      uz = 2.0 * rng.uniform() - 1.0;
      const double phi = 2.0 * kPi * rng.uniform();
      const double h = std::sqrt(1.0 - uz * uz);
      ux = h * seriesCos(phi - kPi);
      uy = h * seriesSin(phi - kPi);
    }
    dipoles.push_back({x, y, depth, moment * ux, moment * uy, moment * uz, remanent});
  }
  return dipoles;
}

void writeDipoles(const std::filesystem::path& path, const TargetField& field, Variant variant) {
  OutFile out(path.string());
  out.put("id,x,y,latitude,longitude,depth,mx,my,mz,moment,remanent,peak");
  out.endLine();
  const FieldToGeographic geo;
  const MainField main = mainFieldOf(geo);
  int id = 0;
  for (const Dipole& d : field.dipoles) {
    // The peak of this dipole's own anomaly on the sensors' plane, on a 2 cm lattice.
    TargetField alone;
    alone.dipoles = {d};
    double peak = 0.0;
    for (int i = -150; i <= 150; ++i) {
      for (int j = -150; j <= 150; ++j) {
        const Anomaly a = dipolesAt(alone, d.x + 0.02 * i, d.y + 0.02 * j, 0.0);
        const double v = variant == Variant::ThreeComponent
                             ? a.bz
                             : main.x * a.bx + main.y * a.by + main.down * a.bz;
        if (std::fabs(v) > std::fabs(peak)) peak = v;
      }
    }
    const Vec2 at{d.x, d.y};
    const double moment = std::sqrt(d.mx * d.mx + d.my * d.my + d.mz * d.mz);
    const double cells[] = {d.x,
                            d.y,
                            geo.latitude(geo.north(at)),
                            geo.longitude(geo.east(at)),
                            d.depth,
                            d.mx,
                            d.my,
                            d.mz,
                            moment,
                            d.remanent ? 1.0 : 0.0,
                            peak};
    const int decimals[] = {3, 3, 9, 9, 3, 5, 5, 5, 5, 0, 2};
    out.putInt(++id);
    for (int c = 0; c < 11; ++c) {
      char text[64];
      const auto end =
          std::to_chars(text, text + sizeof text, cells[c], std::chars_format::fixed, decimals[c]);
      out.put(',');
      out.put(std::string_view(text, static_cast<std::size_t>(end.ptr - text)));
    }
    out.endLine();
  }
  out.close();
}

void writeBuriedObjects(const std::filesystem::path& path) {
  OutFile out(path.string());
  out.put("latitude;longitude;depth_m;moment_nT_m3");
  out.endLine();
  const FieldToGeographic geo;
  for (const BuriedObject& o : kBuriedObjects) {
    const Vec2 at{o.x, o.y};
    const double cells[] = {geo.latitude(geo.north(at)), geo.longitude(geo.east(at)), o.depth,
                            o.moment};
    const int decimals[] = {9, 9, 2, 1};
    for (int c = 0; c < 4; ++c) {
      char text[64];
      const auto end =
          std::to_chars(text, text + sizeof text, cells[c], std::chars_format::fixed, decimals[c]);
      if (c > 0) out.put(';');
      out.put(std::string_view(text, static_cast<std::size_t>(end.ptr - text)));
    }
    out.endLine();
  }
  out.close();
}

}  // namespace synthetic_log
