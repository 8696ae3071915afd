#pragma once
// Estimates the lag from neighbouring profiles driven in opposite directions: a lag moves an
// anomaly forward along each pass, so on two opposite passes the same anomaly lies 2N samples
// apart along the profile. The along-profile signals of each such pair are cross-correlated
// over shifts of -20..20 samples in quarter steps (the best one refined between them); half the
// best shift is the pair's lag.
//
// Each pair is judged on its own: most pairs of a survey cross quiet ground, where the best
// shift is noise, and only the few over an anomaly carry the lag. A pair carries signal when
// its passes match well at the best shift (kLeastLagCorrelation), that shift is a peak inside
// the searched range, and the match falls clearly away from it (kLeastLagContrast). The run's
// lag is the weighted mean of the pairs that carry signal and agree with their weighted median.

#include <optional>
#include <string>
#include <vector>

#include "processing/LogReadings.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

// One pass as the estimate sees it: per sample its encoder count and the signal there.
struct PassSignal {
  int profile = 0;
  std::vector<double> count;   // encoder counts
  std::vector<double> signal;  // nT: the mean over the sensors of the vertical (total) field
  // Every component of the log, each less its median: the mean over the sensors, and with the
  // log's encoder frame each sensor's own (series k * components + c; NaN where a sensor has no
  // reading) with its distance across the profiles in metres.
  int components = 0;
  std::vector<std::vector<double>> componentMeans;
  std::vector<double> across;
  std::vector<std::vector<double>> sensors;
};

// Sensors of two passes this close across the profiles (metres) are compared one to one.
inline constexpr double kNearSensorsM = 0.75;

// The signals of a pass (the mean over sensors of the vertical component of a three-component
// log or the total field of a gradiometer, and every sensor's components), each sensor's
// median removed first, at every sample whose count
// cell is an integer and that has a reading. Each sensor is read where it stood at the sample's
// count: its along-track offset in the log's encoder frame moves it ahead of or behind the encoder
// on each pass (none without a frame).
PassSignal PassSignalOf(const SurveyTable& table, const LogReadings& readings,
                        const LogHeader& header);

// Best shift (samples, within -20..20) of `later` against `earlier` with its correlation and
// sharpness; nullopt when the passes do not overlap enough or do not move.
struct PairMatch {
  double shift = 0;
  double peak = 0;         // correlation at the best shift (1 is a perfect match)
  double sharpness = 0;    // how far the correlation falls one sample from the best shift
  double contrast = 0;     // how far it falls to the weakest shift searched
  bool interior = false;   // the best shift is a peak inside the searched range
  std::size_t points = 0;  // grid points the passes share
};
std::optional<PairMatch> MatchOppositePasses(const PassSignal& earlier, const PassSignal& later);

// The least correlation of a pair at its best shift for the pair to carry signal.
inline constexpr double kLeastLagCorrelation = 0.5;
// The least fall of a pair's correlation from its best shift to its weakest.
inline constexpr double kLeastLagContrast = 0.1;
// A correlation closer to 1 adds no weight: beyond it the passes' differences in shape (a
// broad tail seen from two strips apart) limit a pair, not its noise.
inline constexpr double kLagTrustedCorrelation = 0.95;
// The estimated lag is rounded to this many samples.
inline constexpr double kLagResolution = 0.01;
// Pairs whose lag lies farther than this from the weighted median of the pairs are left out.
inline constexpr double kLagAgreementSamples = 1.0;

// One pair of neighbouring opposite passes as the estimate judged it.
struct LagPair {
  int earlierProfile = 0, laterProfile = 0;
  bool matched = false;  // the passes overlapped and moved: the figures below hold
  double lag = 0;        // samples: half the pair's best shift
  double peak = 0, sharpness = 0, contrast = 0;
  double weight = 0;  // its share in the estimate; 0 when not used
  bool used = false;
  std::string note;  // why it was not used
};

struct LagEstimate {
  std::optional<double> lag;  // samples; none when no pair of opposite passes carries signal
  double peak = 0;            // weighted mean correlation of the pairs used (else the best pair's)
  double sharpness = 0;       // weighted mean sharpness of the pairs used
  int pairs = 0;              // pairs used
  std::vector<LagPair> pairList;  // every pair of neighbouring opposite passes, in profile order
  std::string reason;             // why there is no estimate
};

// The estimate over a run: passes ordered by profile, neighbours driven in opposite directions
// paired, each pair judged on its own.
LagEstimate EstimateLag(std::vector<PassSignal> passes);

}  // namespace zelvane
