#pragma once
// The dig list of one arrangement mode: targets picked on the analytic signal of the run's
// field grid, each fitted as a point dipole to the readings around it.
//
// The readings are levelled for picking (each log's sensor and component less its median, so
// that sensor offsets draw no stripes), gridded by the registered gridder, enhanced, picked;
// the fit then takes the same levelled readings within a window around each candidate with
// the levels of its own (the median of a log leaves a little of a large anomaly in it).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "survey/ConverterVariant.h"
#include "targets/FieldDirection.h"
#include "targets/TargetReadings.h"

namespace zelvane::targets {

struct DigListSettings {
  ConverterVariant variant = ConverterVariant::ThreeComponent;
  double cellM = 0.15;                  // the picking grid's cell
  std::optional<FieldAngles> field;     // --field-direction
  double gradientBaselineM = 0.5;       // --gradient-baseline
  std::optional<double> pickThreshold;  // --pick-threshold, nT/m of analytic signal
  double frameAzimuthDeg = 0;           // the frame's +y axis, degrees east of true north
  std::optional<double> latitudeDeg;    // the survey's, for the axial dipole's field
};

struct Target {
  double x = 0, y = 0;  // map frame metres (the store's origin added back)
  double depth = 0;     // metres below the sensors' plane
  Vector3 moment{};     // A m^2, map frame (x, y, down)
  double momentMagnitude = 0;
  double fit = 0;        // 0..1
  double amplitude = 0;  // nT: the model's Hz (three-component) or H (gradiometer) above it
  double sigmaX = 0, sigmaY = 0, sigmaDepth = 0;
  double analyticSignal = 0;  // at the pick, nT/m
  int readings = 0;           // readings the fit used
};

struct DigList {
  std::vector<Target> targets;  // strongest analytic signal first
  int candidates = 0;           // picks before fitting
  double threshold = 0;         // analytic signal, nT/m
  double noise = 0;             // the robust noise figure the threshold came from, nT/m
  bool thresholdFromUser = false;
  Vector3 fieldUnit{0, 0, 1};  // the main field used, map frame
  std::string fieldSource;     // "given", "measured", "axial dipole at 55.5 N"
  std::vector<std::string> notes;
};

// The targets of one mode's readings; none (with a note) for a store too small to grid.
DigList FindTargets(const TargetReadings& store, const DigListSettings& settings);

// Degrees east of true north of the encoder frame's +y axis, from the two modes' tracks of the
// same logs (each log's first-to-last displacement of a sensor in both frames); none when the
// logs give no GPS track. The projected frame's grid north is taken for true north.
std::optional<double> EncoderFrameAzimuth(const TargetReadings& gps, const TargetReadings& enc);

}  // namespace zelvane::targets
