#pragma once
// Candidate targets picked on an analytic-signal grid (EnhancementGrids.h): the local maxima
// above a threshold, each placed at the top of a quadratic through its 3 x 3 cells, those
// closer than a merge radius to a stronger one merged into it.
//
// The threshold, unless given, comes from the grid's own noise: median + k x 1.4826 MAD of
// the analytic signal over the covered cells. Targets cover a small part of a survey, so the
// median and the MAD describe the background; the analytic signal of noise is never negative
// and its tail is short (close to a chi law with three degrees of freedom), so k = 8 puts
// the threshold past the highest noise peak of a few hectares while a dipole of five times
// the noise still clears it.

#include <cstddef>
#include <optional>
#include <vector>

#include "mapping/Grid.h"

namespace zelvane::targets {

constexpr double kDefaultNoiseFactor = 8;
// One metre: the distance within which a dig list calls a target found; two picks closer than
// this would send the digger to the same hole. Sources farther apart keep their own peaks.
constexpr double kDefaultMergeRadiusM = 1.0;

// Half its height: a second source keeps a deeper valley before a stronger one; a ripple on a
// strong anomaly's flank, a bump of noise on it or a side lobe does not.
constexpr double kDefaultProminence = 0.5;

struct PickOptions {
  std::optional<double> thresholdNtPerM;  // the user's threshold; unset: from the noise
  double noiseFactor = kDefaultNoiseFactor;
  double mergeRadiusM = kDefaultMergeRadiusM;
  // The least prominence of a pick, as a fraction of its height above the noise median.
  double prominence = kDefaultProminence;
};

struct Candidate {
  double xM = 0;              // the peak in the grid's frame, metres (east or across the profiles)
  double yM = 0;              // (north or along the profiles)
  double strengthNtPerM = 0;  // the analytic signal at the peak's cell
  std::size_t column = 0;     // the peak's cell
  std::size_t row = 0;
};

struct CandidatePicks {
  std::vector<Candidate> candidates;  // strongest first
  double thresholdNtPerM = 0;         // the threshold applied
  bool thresholdGiven = false;        // the user's, rather than from the noise
  double noiseMedianNtPerM = 0;       // median of the analytic signal over the covered cells
  double noiseSigmaNtPerM = 0;        // 1.4826 MAD of it
};

// A cell is a local maximum when it is above the threshold and no finite cell among its eight
// neighbours is higher (of equal neighbours the first in row order wins). Blank cells (NaN) are
// never picked. Refuses a negative or non-finite merge radius or noise factor and a non-finite
// threshold (std::invalid_argument).
CandidatePicks PickCandidates(const Grid& analyticSignal, const PickOptions& options = {});

}  // namespace zelvane::targets
