#pragma once
// A dig list scored against the dipoles a synthetic field was made of: which dipoles a pick
// found, how many picks were false, how far off the places and depths were.
//
// A dipole is found by the nearest pick within kFoundWithinM; a dipole keeps one pick, every
// other pick (duplicates included) is false. Detectable dipoles are those whose peak anomaly is
// at least kDetectableNoiseTimes the noise.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace zelvane::testing {

constexpr double kFoundWithinM = 1.0;
constexpr double kDetectableNoiseTimes = 5.0;

struct TruePlace {
  double x = 0, y = 0;  // metres, the frame the picks are in
  double depth = 0;
  double peak = 0;  // nT, signed
};

struct Pick {
  double x = 0, y = 0, depth = 0, fit = 0;
};

struct DigListScore {
  int detectable = 0;  // dipoles of at least 5x the noise
  int detectableFound = 0;
  int found = 0;  // dipoles found, detectable or not
  int falsePicks = 0;
  double horizontalRmsM = 0;        // over the detectable dipoles found
  double medianDepthError = 0;      // |depth error| / depth, median over the same
  std::vector<std::string> misses;  // the detectable dipoles not found, for the trace

  double FoundShare() const {
    return detectable == 0 ? 1.0 : static_cast<double>(detectableFound) / detectable;
  }
};

inline DigListScore ScoreDigList(const std::vector<TruePlace>& truth,
                                 const std::vector<Pick>& picks, double noiseNt) {
  DigListScore score;
  // Each pick goes to its nearest dipole within reach; each dipole keeps its nearest pick.
  std::vector<int> nearestPick(truth.size(), -1);
  std::vector<double> nearestDistance(truth.size(), kFoundWithinM);
  for (std::size_t p = 0; p < picks.size(); ++p) {
    int best = -1;
    double bestDistance = kFoundWithinM;
    for (std::size_t d = 0; d < truth.size(); ++d) {
      const double distance = std::hypot(picks[p].x - truth[d].x, picks[p].y - truth[d].y);
      if (distance <= bestDistance) best = static_cast<int>(d), bestDistance = distance;
    }
    if (best < 0) continue;  // false: near no dipole
    if (bestDistance <= nearestDistance[best]) {
      nearestDistance[best] = bestDistance;
      nearestPick[best] = static_cast<int>(p);
    }
  }
  double squares = 0;
  std::vector<double> depthErrors;
  for (std::size_t d = 0; d < truth.size(); ++d) {
    const bool detectable = std::fabs(truth[d].peak) >= kDetectableNoiseTimes * noiseNt;
    const int p = nearestPick[d];
    if (p >= 0) ++score.found;
    if (!detectable) continue;
    ++score.detectable;
    if (p < 0) {
      score.misses.push_back("(" + std::to_string(truth[d].x) + ", " + std::to_string(truth[d].y) +
                             ") depth " + std::to_string(truth[d].depth) + " peak " +
                             std::to_string(truth[d].peak));
      continue;
    }
    ++score.detectableFound;
    squares += std::pow(picks[p].x - truth[d].x, 2) + std::pow(picks[p].y - truth[d].y, 2);
    depthErrors.push_back(std::fabs(picks[p].depth - truth[d].depth) / truth[d].depth);
  }
  score.falsePicks = static_cast<int>(picks.size()) - score.found;
  if (score.detectableFound > 0) score.horizontalRmsM = std::sqrt(squares / score.detectableFound);
  if (!depthErrors.empty()) {
    std::sort(depthErrors.begin(), depthErrors.end());
    const std::size_t n = depthErrors.size();
    score.medianDepthError =
        n % 2 ? depthErrors[n / 2] : (depthErrors[n / 2 - 1] + depthErrors[n / 2]) / 2;
  }
  return score;
}

// The cells of a comma-separated line.
inline std::vector<std::string_view> CsvCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (;;) {
    const std::size_t comma = line.find(',');
    cells.push_back(line.substr(0, comma));
    if (comma == std::string_view::npos) return cells;
    line.remove_prefix(comma + 1);
  }
}

inline double CsvNumber(std::string_view cell) {
  double value = 0;
  std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return value;
}

// The lines of a CSV text after its caption line, each split into cells.
inline std::vector<std::vector<std::string_view>> CsvRows(std::string_view text) {
  std::vector<std::vector<std::string_view>> rows;
  bool caption = true;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!caption && !line.empty()) rows.push_back(CsvCells(line));
    caption = false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return rows;
}

}  // namespace zelvane::testing
