#pragma once
// Reversive surveys with known answers for the field-processing suites: profiles driven up and
// back over one buried source, with a given lag between the magnetometer and the encoder, a
// given noise and offsets per sensor. The field is computed where the encoder placement puts
// each sensor, so that a correct estimate and correct steps can be told from wrong ones.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "LogText.h"
#include "survey/ConverterVariant.h"

namespace zelvane::testing {

// Normal noise from the raw engine output (Box-Muller): the same numbers on every library.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : engine_(seed) {}
  double Uniform() { return (static_cast<double>(engine_() >> 11) + 0.5) * 0x1.0p-53; }
  double Gauss() {
    const double u = Uniform(), v = Uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::mt19937_64 engine_;
};

struct SurveyLayout {
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  int profiles = 10;
  int samples = 353;         // per profile: 60 m at 0.17 m per sample
  int countsPerSample = 68;  // 2.5 mm per count: 0.17 m
  double lag = 0;            // samples: a reading is taken where the cart was this much earlier
  double noiseNt = 1;        // standard deviation of every reading cell
  double sourceX = 9.0;      // metres across the profiles (sensor 12 of profile 0 at 3.6)
  double sourceY = 30.0;     // metres along them
  double sourceDepth = 1.0;  // metres below the sensors
  double sourceNt = 500;     // the anomaly right above the source
  std::uint64_t seed = 1;
  // Heading errors and a broad anomaly (none by default). Each sensor and component reads
  // InjectedHeadingTerm more driven up than its level, as much less driven back.
  double headingErrorNt = 0;   // the terms are drawn evenly from -this..this
  double broadNt = 0;          // a plateau over the first broadFraction of the survey's width
  double broadFraction = 0.7;  // and over the middle of every profile
  bool levelsPerRun = false;   // every sensor keeps its level from profile to profile
};

// Sensor k rides 0.3 (k + 1) m right of the antenna and 1.2 m (even k) or 0.8 m (odd k) behind
// it; the header states it in centimetres.
inline double SensorAcrossM(int k) { return 0.3 * (k + 1); }
inline double SensorBehindM(int k) { return k % 2 == 0 ? 1.2 : 0.8; }

// The anomaly of the source at a point: a buried pole's fall-off with distance.
inline double SourceField(const SurveyLayout& layout, double x, double y) {
  const double dx = x - layout.sourceX, dy = y - layout.sourceY;
  const double r2 = (dx * dx + dy * dy) / (layout.sourceDepth * layout.sourceDepth);
  return layout.sourceNt / std::pow(1 + r2, 1.5);
}

// A term per sensor and component, the same on every profile: nT added driving up.
inline double InjectedHeadingTerm(const SurveyLayout& layout, int sensor, int component) {
  Noise noise(layout.seed * 7919 + 17);
  double term = 0;
  for (int i = 0; i <= sensor * 3 + component; ++i)
    term = (2 * noise.Uniform() - 1) * layout.headingErrorNt;
  return term;
}

// A level per sensor and component kept over the run (levelsPerRun).
inline double RunLevel(const SurveyLayout& layout, int sensor, int component) {
  Noise noise(layout.seed * 7919 + 29);
  double level = 0;
  for (int i = 0; i <= sensor * 3 + component; ++i) level = 40 * noise.Gauss();
  return level;
}

// The broad anomaly at a point: a plateau with edges a metre wide across and along the
// profiles.
inline double BroadField(const SurveyLayout& layout, double x, double y) {
  const double width = layout.profiles * SensorAcrossM(kSensorCount - 1);
  const double length = (layout.samples - 1) * layout.countsPerSample * 0.0025;
  const auto inside = [](double distance) { return 1 / (1 + std::exp(-distance)); };
  return layout.broadNt * inside(layout.broadFraction * width - x) * inside(y - 0.1 * length) *
         inside(0.9 * length - y);
}

// The text of profile `profile`'s log: even profiles up (count rising), odd ones back.
inline std::string SurveyLog(const SurveyLayout& layout, int profile) {
  const bool three = layout.variant == ConverterVariant::ThreeComponent;
  std::vector<std::string> offsets;
  for (int k = 0; k < kSensorCount; ++k) {
    offsets.push_back(std::to_string(static_cast<int>(std::lround(SensorAcrossM(k) * 100))));
    offsets.push_back(std::to_string(static_cast<int>(std::lround(SensorBehindM(k) * 100))));
  }
  const double spacing = SensorAcrossM(kSensorCount - 1);
  const bool up = profile % 2 == 0;
  Noise noise(layout.seed * 1000 + static_cast<std::uint64_t>(profile));
  // A level of its own for every sensor and component.
  double level[kSensorCount][3];
  for (auto& sensor : level)
    for (double& component : sensor) component = 40 * noise.Gauss();
  if (layout.levelsPerRun)
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < 3; ++c) level[k][c] = RunLevel(layout, k, c);
  // The heading terms: added driving up, taken off driving back.
  double heading[kSensorCount][3] = {};
  if (layout.headingErrorNt != 0)
    for (int k = 0; k < kSensorCount; ++k)
      for (int c = 0; c < 3; ++c) heading[k][c] = (up ? 1 : -1) * InjectedHeadingTerm(layout, k, c);
  const double last = static_cast<double>(layout.samples - 1) * layout.countsPerSample;
  const auto countAt = [&](double sample) {
    const double travelled = sample * layout.countsPerSample;
    return up ? travelled : last - travelled;
  };
  std::vector<std::string> lines;
  for (int i = 0; i < layout.samples; ++i) {
    std::vector<std::string> readings;
    // Where the cart was when the reading was taken: `lag` samples before it is logged.
    const double countThen = countAt(i - layout.lag);
    for (int k = 0; k < kSensorCount; ++k) {
      // The encoder placement: mirrored about the next profile's origin on the way back.
      const double x =
          up ? profile * spacing + SensorAcrossM(k) : (profile + 1) * spacing - SensorAcrossM(k);
      const double behind = SensorBehindM(k) - SensorBehindM(kSensorCount - 1);
      const double y = countThen * 0.0025 + (up ? -behind : behind);
      const double f = SourceField(layout, x, y);
      const double broad = layout.broadNt != 0 ? BroadField(layout, x, y) : 0;
      const auto cell = [&](double value) { return std::to_string(std::lround(value)); };
      if (three) {
        // The horizontal field points away from the source; Hx reads it to the right of
        // travel (+X up, -X back), Hy along travel.
        const double bx = f * (x - layout.sourceX) / layout.sourceDepth;
        const double by = f * (y - layout.sourceY) / layout.sourceDepth;
        const double along = up ? 1 : -1;
        readings.push_back(
            cell(10 + level[k][0] + heading[k][0] + along * bx + layout.noiseNt * noise.Gauss()));
        readings.push_back(
            cell(-5 + level[k][1] + heading[k][1] + along * by + layout.noiseNt * noise.Gauss()));
        readings.push_back(
            cell(48600 + level[k][2] + heading[k][2] + f + broad + layout.noiseNt * noise.Gauss()));
      } else {
        readings.push_back(
            cell(50000 + level[k][0] + heading[k][0] + f + broad + layout.noiseNt * noise.Gauss()));
        readings.push_back(
            cell(level[k][1] + heading[k][1] + 0.4 * f + layout.noiseNt * noise.Gauss()));
      }
    }
    lines.push_back(
        DataLineCells("5530.0000", "3712.0000", std::to_string(std::lround(countAt(i))), readings));
  }
  lines.push_back(DataLine(layout.variant, "5530.0000", "3712.0000", "0", "7"));  // uncounted
  return LogText(layout.variant, RunValuesLine(std::to_string(profile), "2.5", "1", offsets),
                 lines);
}

}  // namespace zelvane::testing
