#pragma once
// What the loading repair and the processing steps did to each log, and how each sensor
// behaved, written as JSON for the survey's records.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "positioning/ArrangeOutcome.h"
#include "positioning/TrueGeolocation.h"
#include "processing/HeadingFit.h"
#include "processing/LagEstimate.h"
#include "processing/LogReadings.h"
#include "processing/ProcessingOptions.h"
#include "processing/TravelHeadings.h"
#include "processing/TravelPasses.h"
#include "survey/LoadSurveyLog.h"

namespace zelvane {

using PerSensorCounts = std::array<std::size_t, kSensorCount>;
using PerComponent = std::array<std::array<double, 3>, kSensorCount>;

// How one sensor's readings looked in one log, before any processing step.
struct SensorHealth {
  bool dead = false;   // no reading, or every reading of a component the same
  bool stuck = false;  // frozen (not dead): longer than kFrozenSamples the same whole reading
  std::size_t longestFrozen = 0;  // samples: the longest run of one whole reading repeated
  std::array<double, 3> noise{};  // nT: median |first difference| * 1.4826 / sqrt(2)
  std::array<double, 3> mean{};   // nT, over the readings
  std::size_t gaps = 0;           // runs of samples without a usable reading
  std::size_t longestGap = 0;     // samples
};

// A sensor whose whole reading (every component) repeats for more successive samples than this
// is stuck. Noise of half a nanotesla already changes one of three whole-nT components from
// sample to sample more than four times in five; a frozen logger channel repeats them all.
inline constexpr std::size_t kFrozenSamples = 30;

// The health of every sensor of a log. Unrepaired readings ("0") are gaps: they neither count
// as frozen nor join two frozen stretches.
std::array<SensorHealth, kSensorCount> SensorHealthOf(const LogReadings& readings);

// Noise figure of one series: median absolute first difference * 1.4826 / sqrt(2).
double NoiseLevel(const std::vector<std::int32_t>& series);

struct ArrangementReport {
  std::size_t placed = 0;
  std::size_t leftOutByLag = 0;  // readings whose lagged position fell outside the log
  std::optional<PlacementStop> stop;
};

// One pass of a log levelled on its own: its samples and what was removed from them.
struct PassReport {
  SampleRange samples;
  PerComponent levelGps{};  // nT removed per sensor and component
  PerComponent levelEnc{};
  PerComponent slope{};  // nT per sample, removed by the detrending
};

struct LogReport {
  std::string log;
  int profile = 0;
  int direction = 0;  // +1 count rising, -1 falling, 0 standing
  LoadCounters load;
  std::size_t densifiedFixes = 0;  // coordinate cells rewritten along the track
  PerSensorCounts repaired{};
  PerSensorCounts unrepaired{};
  PerSensorCounts leftOutUnrepaired{};
  PerSensorCounts spikes{};
  PerComponent despikeNoise{};  // nT: the noise scale each series was despiked against
  std::optional<double> lag;    // samples, as applied
  PerComponent levelGps{};      // nT removed per sensor and component (a log of one pass)
  PerComponent levelEnc{};
  PerComponent slope{};  // nT per sample, removed by the detrending (a log of one pass)
  PassSource passSource = PassSource::WholeLog;
  std::vector<PassReport> passes;  // levelled one by one; the log's fields hold a single one
  double speedMedian = 0;          // metres of encoder distance per sample
  double speedMean = 0;
  std::array<SensorHealth, kSensorCount> sensors{};
  ArrangementReport gps, enc;
  std::string headingFrame;            // the frame of its headings; empty when it does not move
  PerSensorCounts headingCorrected{};  // readings the heading term was taken off
  std::vector<std::string> warnings;
};

// The coverage check of a run's readings in one mode (a folder run's combined tables).
struct CoverageGapReport {
  double areaM2 = 0;
  double widthM = 0;      // the diameter of the widest circle inside the gap
  double xM = 0, yM = 0;  // its centre, metres of the mode's frame
};
struct CoverageReport {
  std::string mode;   // "gps" or "enc"
  std::string frame;  // the frame of the metres: "EPSG:32637", "encoder frame"
  double toleranceM = 0;
  double cellM = 0;    // the raster's cell the figures were worked out on
  double percent = 0;  // of the area inside the survey's outline
  double outlineM2 = 0;
  double coveredM2 = 0;
  std::vector<CoverageGapReport> gaps;  // the widest first
};

// The dig list of a run's readings in one mode.
struct TargetRow {
  int id = 0;
  double x = 0, y = 0;             // metres of the mode's frame
  std::optional<double> lon, lat;  // degrees, GPS targets
  double depth = 0;                // metres below the sensors' plane
  double moment = 0;               // A m^2
  double fit = 0;                  // 0..1
  double amplitude = 0;            // nT
  double sigmaX = 0, sigmaY = 0, sigmaDepth = 0;
};
struct TargetsReport {
  std::string mode;   // "gps" or "enc"
  std::string frame;  // "EPSG:32637", "encoder frame"
  int candidates = 0;
  double threshold = 0;  // analytic signal, nT/m
  double noise = 0;
  bool thresholdGiven = false;
  std::string field;  // where the main field's direction came from
  std::vector<TargetRow> targets;
};

// The heading terms of a run's logs in one frame.
struct HeadingFitReport {
  HeadingFrame frame = HeadingFrame::Track;
  HeadingFit fit;
};

struct RunReport {
  ProcessingOptions options;
  GeolocationOptions geolocation;      // which GPS placement the tables and the maps followed
  std::vector<std::string> arguments;  // the other options of the run, as given
  std::optional<double> lagEstimated;
  double lagPeak = 0, lagSharpness = 0;
  int lagPairs = 0;
  std::vector<LagPair> lagPairList;  // every pair of opposite passes the estimate judged
  std::string lagNote;
  std::vector<LogReport> logs;
  std::vector<HeadingFitReport> headings;  // one per frame fitted, with --heading-correction
  std::vector<CoverageReport> coverage;    // none: the run did not check it
  std::vector<TargetsReport> targets;      // none: the run did not look for them
};

// Mean of the odd passes minus the mean of the even passes, per sensor and component; none
// without passes of both kinds.
std::optional<PerComponent> DirectionOffset(const std::vector<LogReport>& logs, int components);

// A correlation of the lag estimate as every text of it gives one, the converter's and the
// window's alike: two decimals, rounded, never in the user's locale ("0.20" for 0.1978).
std::string CorrelationText(double correlation);

// One pair of the lag estimate in a line: "profiles 3/4: lag 2.5 samples, correlation 0.93,
// sharpness 0.07, weight 0.41" or "... not used (correlation below 0.50)".
std::string LagPairText(const LagPair& pair);

nlohmann::json ReportJson(const RunReport& report, int components);

// Writes the report beside `path` and renames it into place; throws FileWriteError.
void WriteReport(const std::string& path, const RunReport& report, int components);

}  // namespace zelvane
