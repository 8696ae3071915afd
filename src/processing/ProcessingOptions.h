#pragma once
// What the field-processing steps are asked to do. Every step is off by default; with all of
// them off the arrangements run exactly as without them.

#include <optional>
#include <string>

namespace zelvane {

// Hampel filter: a reading farther than `threshold` scaled MADs from the median of the
// `window` samples around it is replaced by that median.
struct DespikeSettings {
  int window = 7;        // samples, odd
  double threshold = 4;  // scaled MADs
};

enum class LevelMethod { Mean, Median, Trimmed };
enum class LevelScope { Log, Profile, Survey };

struct ProcessingOptions {
  std::optional<DespikeSettings> despike;
  LevelMethod level = LevelMethod::Mean;
  double trimmedFraction = 0;  // Trimmed: the fraction cut from each end, 0 to 0.5
  LevelScope levelScope = LevelScope::Log;
  bool detrend = false;
  std::optional<double> lag;  // samples: a reading belongs to the position this many earlier
  bool lagAuto = false;       // estimate the lag from neighbouring opposite passes
  bool skipUnrepaired = false;
  // Remove each sensor's heading-dependent offset, fitted over the run.
  bool headingCorrection = false;
  double headingWindowM = 1.5;  // travelled distance the track's heading is smoothed over
  std::string reportPath;       // empty: no report

  // Whether the readings go through the processing pipeline instead of the plain arrangements.
  // The mean level over each log is the standard level, so it alone needs no pipeline; levels
  // per pass need it for the logs that hold several.
  bool AnyStep() const {
    return despike || level != LevelMethod::Mean || levelScope != LevelScope::Log || detrend ||
           lag || lagAuto || skipUnrepaired || headingCorrection || !reportPath.empty();
  }
};

// Parsers of the option texts: nullopt and a message in `error` when the text is refused.
std::optional<DespikeSettings> ParseDespikeSettings(const std::string& text, std::string& error);
// "mean", "median" or "trimmed:P" with P a percentage from 0 to 50.
bool ParseLevelMethod(const std::string& text, ProcessingOptions& options, std::string& error);
std::optional<LevelScope> ParseLevelScope(const std::string& text);
// A signed, possibly fractional, number of samples, or "auto".
bool ParseLag(const std::string& text, ProcessingOptions& options, std::string& error);

}  // namespace zelvane
