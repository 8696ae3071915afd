#pragma once
// Estimates the lag from neighbouring profiles driven in opposite directions: a lag moves an
// anomaly forward along each pass, so on two opposite passes the same anomaly lies 2N samples
// apart along the profile. The along-profile signals of each such pair are cross-correlated
// over shifts of -20..20 samples in quarter steps; half the best shift is the lag.

#include <optional>
#include <string>
#include <vector>

#include "processing/LogReadings.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// One pass as the estimate sees it: per sample its encoder count and the signal there.
struct PassSignal {
  int profile = 0;
  std::vector<double> count;   // encoder counts
  std::vector<double> signal;  // nT
};

// The signal of a pass: the mean over sensors of the first component, each sensor's median
// removed first, at every sample whose count cell is an integer and that has a reading.
PassSignal PassSignalOf(const SurveyTable& table, const LogReadings& readings, int profile);

struct LagEstimate {
  std::optional<double> lag;  // samples; none when no pair of opposite passes gave one
  double peak = 0;            // mean correlation at the best shift (1 is a perfect match)
  double sharpness = 0;       // how far the correlation falls one sample from the best shift
  int pairs = 0;              // pairs of neighbouring opposite passes that gave an estimate
  std::string reason;         // why there is no estimate
};

// Best shift (samples, a multiple of 0.25 in -20..20) of `later` against `earlier` with its
// correlation and sharpness; nullopt when the passes do not overlap enough or do not move.
struct PairMatch {
  double shift = 0;
  double peak = 0;
  double sharpness = 0;
};
std::optional<PairMatch> MatchOppositePasses(const PassSignal& earlier, const PassSignal& later);

// The least mean correlation of the paired passes at their best shift for a lag to be applied.
inline constexpr double kLeastLagCorrelation = 0.5;

// The estimate over a run: passes ordered by profile, neighbours driven in opposite directions
// paired; the median of the pairs' lags, when the pairs match well enough.
LagEstimate EstimateLag(std::vector<PassSignal> passes);

}  // namespace zelvane
