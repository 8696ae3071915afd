// Synthetic survey logs of the twelve-sensor magnetometer cart.
//
// Writes logs in the logger's semicolon-separated format: a free text line, the run values
// (profile, encoder scale, direction mode, twelve mounting offsets in centimetres), the column
// captions, a units line, then one line per sample: latitude ddmm.mmmm, longitude dddmm.mmmm,
// encoder count and the integer readings of the twelve sensors. Lines end with CR LF.
//
// The cart is simulated along a straight-ish profile over a field of buried dipoles. The GPS fix
// is refreshed only every 5 to 10 samples, some samples have no fix ("0" and "0"), now and then
// a sensor drops a sample (all of its cells "0"), and the encoder counts the wheel's travel.
//
// Output is a pure function of the arguments: the random source is std::mt19937_64 (whose output
// sequence the standard fixes) and every derived value uses only basic IEEE arithmetic and sqrt,
// so neither the library's distributions nor its transcendental functions can change a digit.
// Numbers are written with std::to_chars or digit by digit, never through the locale.
//
//   generate_logs --variant 3c|gradiometer --samples N --seed S --profile P --direction 0|1
//                 [--south-west] [--heading north|east] --out FILE
//   generate_logs --survey DIR --variant 3c|gradiometer --seed S
//                 [--profiles N --samples-per-profile M] [--overlapping] [--gps-decimals N]
//                 [--objects FILE] [--dipoles FILE [--field-length M] [--no-dipoles]]
//   generate_logs --examples DIR
//
// --survey writes a small survey of one field, one log per profile (survey_field.cpp), every
// strip driven both ways with --overlapping, and where its buried objects lie into --objects;
// with --dipoles the field is a dig-list field instead (dipoles scattered by the seed over the
// profiles' width and --field-length metres, 1 nT of noise), their truth written to FILE (with
// --no-dipoles the same ground without them: noise alone);
// --examples writes the example logs and, into DIR/survey-3c and DIR/survey-gradiometer, the
// example surveys.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "survey_field.h"
#include "synthetic_log.h"

namespace {

using namespace synthetic_log;

enum class Heading { North, East };

struct RunOptions {
  Variant variant = Variant::ThreeComponent;
  long long samples = 0;
  std::uint64_t seed = 0;
  int profile = 1;
  int direction = 0;
  bool southWest = false;
  Heading heading = Heading::North;
  std::string title;  // line 1; a default is made from the other options when empty
};

// ---------------------------------------------------------------------------------------------
// The cart and the survey area.
//
// Profile frame: u across the profiles, v along them, metres. Profile P of a straight run has its
// reference line (the GPS antenna, sensor offset x = 0) at u = P * spacing and travels towards
// +v; a reversed run (direction mode 1, odd P) has it at u = (P + 1) * spacing and travels
// towards -v. Sensor k sits x_k to the right of travel and y_k behind the antenna.

struct Source {
  double u, v;    // position in the profile frame, metres
  double depth;   // below ground, metres
  double moment;  // nT * m^3
};

// Buried objects, repeated every kTile metres along the profiles so that any length of run
// crosses some of them.
constexpr double kTile = 12.0;
constexpr Source kSources[] = {
    {5.0, 4.0, 0.80, 300.0},  {10.5, 9.0, 0.60, -150.0}, {12.6, 2.0, 0.90, 220.0},
    {16.0, 2.5, 1.10, 600.0}, {20.5, 7.0, 0.70, 250.0},  {24.0, 10.5, 0.90, 400.0},
    {1.8, 6.5, 0.70, 180.0},  {8.2, 1.0, 1.30, 500.0},
};
constexpr double kSensorHeight = 0.35;    // above ground
constexpr double kGradiometerBase = 0.5;  // vertical distance of the two gradiometer probes

struct Field {
  double bu, bv, bz;
};

// Field of vertical dipoles at a point `height` metres above ground.
Field anomalyAt(double u, double v, double height) {
  Field f{0.0, 0.0, 0.0};
  for (const Source& s : kSources) {
    const double du = u - s.u;
    double dv = v - s.v;
    dv -= kTile * std::floor(dv / kTile + 0.5);
    const double h = s.depth + height;
    const double r2 = du * du + dv * dv + h * h;
    if (r2 > 64.0) continue;
    const double r = std::sqrt(r2);
    const double inv3 = 1.0 / (r2 * r);
    const double inv5 = inv3 / r2;
    f.bz += s.moment * (3.0 * h * h * inv5 - inv3);
    f.bu += s.moment * 3.0 * h * du * inv5;
    f.bv += s.moment * 3.0 * h * dv * inv5;
  }
  return f;
}

// Per-sensor constants of one instrument; the same for every log of a variant.
struct Calibration {
  double a[kSensors];  // Hx base (3c) or H bias (gradiometer)
  double b[kSensors];  // Hy base (3c) or grad(H) bias (gradiometer)
  double c[kSensors];  // Hz bias (3c)
};

Calibration calibrationOf(Variant variant) {
  Random rng(variant == Variant::ThreeComponent ? 0x3C0012u : 0x6AD0012u);
  Calibration cal{};
  for (int k = 0; k < kSensors; ++k) {
    if (variant == Variant::ThreeComponent) {
      cal.a[k] = 2600.0 + 600.0 * rng.gauss();
      cal.b[k] = 1900.0 + 600.0 * rng.gauss();
      cal.c[k] = 110.0 * rng.gauss();
    } else {
      cal.a[k] = 14.0 * rng.gauss();
      cal.b[k] = 12.0 + 10.0 * rng.gauss();
      cal.c[k] = 0.0;
    }
  }
  return cal;
}

// ---------------------------------------------------------------------------------------------

void generateLog(const RunOptions& opt, const std::string& path) {
  const bool three = opt.variant == Variant::ThreeComponent;
  const Cart cart = cartOf(opt.variant);
  const Calibration cal = calibrationOf(opt.variant);
  Random rng(opt.seed);

  OutFile out(path);
  LogHeaderText header;
  header.variant = opt.variant;
  header.profile = opt.profile;
  header.direction = opt.direction;
  header.southWest = opt.southWest;
  header.title = opt.title;
  writeLogHeader(out, header, cart);

  // Geometry of this run.
  const double spacing = cart.offsetXcm[kSensors - 1] / 100.0;
  const bool reversed = opt.direction == 1 && opt.profile % 2 != 0;
  const double s = reversed ? -1.0 : 1.0;
  const double originU =
      spacing * (reversed ? opt.profile + 1.0 : static_cast<double>(opt.profile));
  const double nominalStep = 0.15;  // metres per sample
  const double runLength = nominalStep * static_cast<double>(opt.samples);

  // Profile frame to east/north: the nominal direction (north or east) turned by a small
  // constant angle, the cross direction to its right.
  const double skew = 0.03 * rng.gauss();
  const double tc = 1.0 - skew * skew / 2.0;
  const double norm = std::sqrt(tc * tc + skew * skew);
  const double ca = tc / norm;
  const double sa = skew / norm;
  double alongE, alongN;
  if (opt.heading == Heading::North) {
    alongE = sa;
    alongN = ca;
  } else {
    alongE = ca;
    alongN = -sa;
  }
  const double crossE = alongN;  // right of the along direction
  const double crossN = -alongE;

  // Reference point of the area, and metres per degree.
  const double baseLat = opt.southWest ? -33.84021 : 55.50187;
  const double baseLon = opt.southWest ? -70.51245 : 37.20342;
  const double metresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;
  const double metresPerDegreeLon =
      metresPerDegree * seriesCos(baseLat * 3.14159265358979323846 / 180.0);

  double sensorU[kSensors];
  double sensorV[kSensors];
  double xm[kSensors];
  double ym[kSensors];
  for (int k = 0; k < kSensors; ++k) {
    xm[k] = cart.offsetXcm[k] / 100.0;
    ym[k] = cart.offsetYcm[k] / 100.0;
  }

  // Motion and instrument state.
  double dist = 0.0;
  double speed = nominalStep * (1.0 + 0.1 * rng.gauss());
  double lateral = 0.15 * rng.gauss();
  double roll = 0.0, pitch = 0.0;
  double drift = 0.0;
  const double wheelFactor = 1.0 + 0.015 * rng.gauss();  // encoder calibration error
  const double encoderScaleMm = 2.5;
  const long long encoderStart = rng.between(0, 40);

  // GPS state.
  long long leadingNoFix = rng.chance(0.5) ? rng.between(1, 4) : 0;
  long long untilFix = 0;
  long long dropout = 0;
  double noiseE = 0.0, noiseN = 0.0;
  char fixText[40];
  std::size_t fixLen = 0;

  int missing[kSensors] = {};

  for (long long i = 0; i < opt.samples; ++i) {
    // Cart motion.
    if (i > 0) {
      speed += 0.004 * rng.gauss() + 0.05 * (nominalStep - speed);
      if (speed < 0.08) speed = 0.08;
      if (speed > 0.22) speed = 0.22;
      dist += speed;
    }
    lateral = 0.97 * lateral + 0.012 * rng.gauss();
    roll = 0.9 * roll + 0.0004 * rng.gauss();
    pitch = 0.9 * pitch + 0.0004 * rng.gauss();
    drift += 0.04 * rng.gauss();

    const double antU = originU + s * lateral;
    const double antV = reversed ? runLength - dist : dist;

    // GPS.
    bool fix = true;
    if (leadingNoFix > 0) {
      --leadingNoFix;
      fix = false;
    } else if (dropout > 0) {
      --dropout;
      fix = false;
      if (dropout == 0) untilFix = 0;
    } else if (untilFix <= 0 && fixLen != 0 && rng.chance(0.05)) {
      dropout = rng.between(1, 4) - 1;
      fix = false;
      if (dropout == 0) untilFix = 0;
    } else if (untilFix <= 0) {
      noiseE = 0.6 * noiseE + 0.25 * rng.gauss();
      noiseN = 0.6 * noiseN + 0.25 * rng.gauss();
      const double east = antU * crossE + antV * alongE + noiseE;
      const double north = antU * crossN + antV * alongN + noiseN;
      const double lat = baseLat + north / metresPerDegree;
      const double lon = baseLon + east / metresPerDegreeLon;
      // Formatted once; the text is repeated until the next fix.
      char* p = fixText;
      putDdmm(p, lat, 2);
      *p++ = ';';
      putDdmm(p, lon, 3);
      fixLen = static_cast<std::size_t>(p - fixText);
      untilFix = rng.between(5, 10);
    }
    --untilFix;
    if (fix) {
      out.put(std::string_view(fixText, fixLen));
    } else {
      out.put("0;0");
    }

    // Encoder.
    out.put(';');
    const double wheelMm = dist * wheelFactor * 1000.0;
    out.putInt(encoderStart + static_cast<long long>(std::floor(wheelMm / encoderScaleMm)));

    // Sensors.
    for (int k = 0; k < kSensors; ++k) {
      sensorU[k] = antU + s * xm[k];
      sensorV[k] = antV - s * ym[k];
    }
    for (int k = 0; k < kSensors; ++k) {
      bool absent = false;
      if (missing[k] > 0) {
        --missing[k];
        absent = true;
      } else if (rng.chance(0.003)) {
        missing[k] = rng.chance(0.25) ? 1 : 0;
        absent = true;
      }
      if (absent) {
        out.put(three ? ";0;0;0" : ";0;0");
        continue;
      }
      const double regional = 0.35 * sensorV[k] - 0.2 * sensorU[k];
      const Field f = anomalyAt(sensorU[k], sensorV[k], kSensorHeight);
      if (three) {
        const double hz = 48600.0 + cal.c[k] + f.bz + regional + drift + 1.5 * rng.gauss();
        const double hx = cal.a[k] + s * f.bu + roll * 48600.0 + 2.0 * rng.gauss();
        const double hy = cal.b[k] + s * f.bv + pitch * 48600.0 + 2.0 * rng.gauss();
        out.put(';');
        out.putInt(roundToInt(hx));
        out.put(';');
        out.putInt(roundToInt(hy));
        out.put(';');
        out.putInt(roundToInt(hz));
      } else {
        // Total-field anomaly: the dipole field projected on the normal field
        // (inclination about 71 degrees; north is along v or against u).
        auto total = [&](const Field& g) {
          const double bn = opt.heading == Heading::North ? g.bv : -g.bu;
          return 0.945 * g.bz + 0.326 * bn;
        };
        const Field upper = anomalyAt(sensorU[k], sensorV[k], kSensorHeight + kGradiometerBase);
        const double t = total(f);
        const double h = 50000.0 + cal.a[k] + t + regional + drift + 0.6 * rng.gauss();
        const double g = cal.b[k] + (t - total(upper)) / kGradiometerBase + 1.5 * rng.gauss();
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

// ---------------------------------------------------------------------------------------------

struct Example {
  const char* file;
  Variant variant;
  long long samples;
  std::uint64_t seed;
  int profile;
  int direction;
  bool southWest;
  Heading heading;
  const char* title;
};

constexpr Example kExamples[] = {
    {"3c/3c_run01.csv", Variant::ThreeComponent, 60, 1121, 1, 0, false, Heading::North,
     "Magnetometer cart, 12 sensors, three-component. Run 01, profile 1, one direction"},
    {"3c/3c_run02.csv", Variant::ThreeComponent, 50, 1205, 3, 1, false, Heading::North,
     "Magnetometer cart, 12 sensors, three-component. Run 02, profile 3, reversive"},
    {"3c/3c_run03.csv", Variant::ThreeComponent, 70, 1309, 4, 1, true, Heading::North,
     "Magnetometer cart, 12 sensors, three-component. Run 03, profile 4, reversive"},
    {"gradiometer/grad_run01.csv", Variant::Gradiometer, 90, 2207, 2, 0, false, Heading::East,
     "Magnetometer cart, 12 sensors, gradiometer. Run 01, profile 2, one direction"},
    {"gradiometer/grad_run02.csv", Variant::Gradiometer, 80, 2300, 5, 1, false, Heading::East,
     "Magnetometer cart, 12 sensors, gradiometer. Run 02, profile 5, reversive"},
    {"gradiometer/grad_run03.csv", Variant::Gradiometer, 60, 2407, 6, 1, true, Heading::East,
     "Magnetometer cart, 12 sensors, gradiometer. Run 03, profile 6, reversive"},
};

// The surveys of one field, one log per profile, driven up and back.
struct SurveyExample {
  const char* folder;
  Variant variant;
  std::uint64_t seed;
};

constexpr SurveyExample kSurveyExamples[] = {
    {"survey-3c", Variant::ThreeComponent, 5101},
    {"survey-gradiometer", Variant::Gradiometer, 5202},
};

void writeExamples(const std::filesystem::path& dir) {
  for (const Example& e : kExamples) {
    const std::filesystem::path path = dir / e.file;
    std::filesystem::create_directories(path.parent_path());
    RunOptions opt;
    opt.variant = e.variant;
    opt.samples = e.samples;
    opt.seed = e.seed;
    opt.profile = e.profile;
    opt.direction = e.direction;
    opt.southWest = e.southWest;
    opt.heading = e.heading;
    opt.title = e.title;
    generateLog(opt, path.string());
    std::printf("%s\n", path.string().c_str());
  }
  for (const SurveyExample& e : kSurveyExamples) {
    for (const std::filesystem::path& path : writeSurvey(dir / e.folder, e.variant, e.seed)) {
      std::printf("%s\n", path.string().c_str());
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Command line.

constexpr const char* kUsage =
    "usage: generate_logs --variant 3c|gradiometer --samples N --seed S --profile P\n"
    "                     --direction 0|1 [--south-west] [--heading north|east] --out FILE\n"
    "       generate_logs --survey DIR --variant 3c|gradiometer --seed S\n"
    "                     [--profiles N --samples-per-profile M] [--overlapping]\n"
    "                     [--gps-decimals N] [--objects FILE]\n"
    "                     [--dipoles FILE [--field-length M] [--no-dipoles]]\n"
    "       generate_logs --examples DIR\n";

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename T>
T parseNumber(std::string_view option, std::string_view text) {
  T value{};
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) {
    throw UsageError(std::string(option) + ": not a valid number: " + std::string(text));
  }
  return value;
}

int run(int argc, char** argv) {
  RunOptions opt;
  std::string out;
  std::string examples;
  std::string survey;
  int profiles = 0;
  long long samplesPerProfile = 0;
  bool overlapping = false;
  int gpsDecimals = 4;
  std::string objects;
  std::string dipoles;
  double fieldLength = 0;
  bool noDipoles = false;
  bool haveVariant = false, haveSamples = false, haveSeed = false, haveProfile = false,
       haveDirection = false, haveHeading = false;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--south-west") {
      opt.southWest = true;
      continue;
    }
    if (arg == "--overlapping") {
      overlapping = true;
      continue;
    }
    if (arg == "--no-dipoles") {
      noDipoles = true;
      continue;
    }
    if (i + 1 >= argc) throw UsageError(std::string(arg) + ": missing value");
    const std::string_view value = argv[++i];
    if (arg == "--variant") {
      if (value == "3c") {
        opt.variant = Variant::ThreeComponent;
      } else if (value == "gradiometer") {
        opt.variant = Variant::Gradiometer;
      } else {
        throw UsageError("--variant: expected 3c or gradiometer");
      }
      haveVariant = true;
    } else if (arg == "--samples") {
      opt.samples = parseNumber<long long>(arg, value);
      if (opt.samples < 2 || opt.samples > 20000000) {
        throw UsageError("--samples: expected 2 to 20000000");
      }
      haveSamples = true;
    } else if (arg == "--seed") {
      opt.seed = parseNumber<std::uint64_t>(arg, value);
      haveSeed = true;
    } else if (arg == "--profile") {
      opt.profile = parseNumber<int>(arg, value);
      if (opt.profile < -100000 || opt.profile > 100000) {
        throw UsageError("--profile: expected -100000 to 100000");
      }
      haveProfile = true;
    } else if (arg == "--direction") {
      opt.direction = parseNumber<int>(arg, value);
      if (opt.direction != 0 && opt.direction != 1)
        throw UsageError("--direction: expected 0 or 1");
      haveDirection = true;
    } else if (arg == "--heading") {
      if (value == "north") {
        opt.heading = Heading::North;
      } else if (value == "east") {
        opt.heading = Heading::East;
      } else {
        throw UsageError("--heading: expected north or east");
      }
      haveHeading = true;
    } else if (arg == "--out") {
      out = value;
    } else if (arg == "--examples") {
      examples = value;
    } else if (arg == "--survey") {
      survey = value;
    } else if (arg == "--gps-decimals") {
      gpsDecimals = parseNumber<int>(arg, value);
      if (gpsDecimals < 4 || gpsDecimals > 8) throw UsageError("--gps-decimals: expected 4 to 8");
    } else if (arg == "--objects") {
      objects = value;
    } else if (arg == "--dipoles") {
      dipoles = value;
    } else if (arg == "--field-length") {
      fieldLength = parseNumber<int>(arg, value);
      if (fieldLength < 10 || fieldLength > 10000)
        throw UsageError("--field-length: expected 10 to 10000");
    } else if (arg == "--profiles") {
      profiles = parseNumber<int>(arg, value);
      if (profiles < 1 || profiles > 10000) throw UsageError("--profiles: expected 1 to 10000");
    } else if (arg == "--samples-per-profile") {
      samplesPerProfile = parseNumber<long long>(arg, value);
      if (samplesPerProfile < 2 || samplesPerProfile > 20000000) {
        throw UsageError("--samples-per-profile: expected 2 to 20000000");
      }
    } else {
      throw UsageError("unknown option " + std::string(arg));
    }
  }

  if (!examples.empty()) {
    writeExamples(examples);
    return 0;
  }
  if (!survey.empty()) {
    if (haveSamples || haveProfile || haveDirection || haveHeading || opt.southWest ||
        !out.empty()) {
      throw UsageError("--survey takes only --variant, --seed and the survey's own options");
    }
    if (!haveVariant || !haveSeed) throw UsageError("--survey needs --variant and --seed");
    if ((profiles > 0) != (samplesPerProfile > 0)) {
      throw UsageError("--profiles and --samples-per-profile go together");
    }
    SurveySize size = profiles > 0 ? surveySizeOf(profiles, samplesPerProfile) : SurveySize{};
    size.overlapping = overlapping;
    size.gpsDecimals = gpsDecimals;
    if (!objects.empty()) {
      const std::filesystem::path folder = std::filesystem::path(objects).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder);
      writeBuriedObjects(objects);
    }
    TargetField field;
    if (!dipoles.empty()) {
      if (fieldLength > 0) size.profileLength = fieldLength;
      const double strip = 3.6;  // the cart's swath: sensor 11's lateral offset
      const int strips = size.overlapping ? (size.profiles + 1) / 2 : size.profiles;
      if (!noDipoles) field.dipoles = scatterDipoles(opt.seed, strip * strips, size.profileLength);
      size.targets = &field;
      const std::filesystem::path folder = std::filesystem::path(dipoles).parent_path();
      if (!folder.empty()) std::filesystem::create_directories(folder);
      writeDipoles(dipoles, field, opt.variant);
    } else if (fieldLength > 0 || noDipoles) {
      throw UsageError("--field-length and --no-dipoles go with --dipoles");
    }
    for (const std::filesystem::path& path : writeSurvey(survey, opt.variant, opt.seed, size)) {
      std::printf("%s\n", path.string().c_str());
    }
    return 0;
  }
  if (!haveVariant || !haveSamples || !haveSeed || !haveProfile || !haveDirection || out.empty()) {
    throw UsageError(
        "missing option: --variant, --samples, --seed, --profile, --direction and --out are "
        "required");
  }
  generateLog(opt, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "generate_logs: %s\n%s", e.what(), kUsage);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "generate_logs: %s\n", e.what());
    return 2;
  }
}
