#include "processing/LagEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "positioning/EncoderFrame.h"
#include "survey/NumberParsing.h"

namespace zelvane {

namespace {

constexpr double kLargestShift = 20;       // samples, each way
constexpr double kShiftStep = 0.25;        // samples
constexpr std::size_t kLeastOverlap = 16;  // grid points a correlation needs

// Direction of travel along the count: +1, -1, or 0 for a pass that does not move.
int DirectionOf(const PassSignal& pass) {
  if (pass.count.size() < 2) return 0;
  const double travel = pass.count.back() - pass.count.front();
  return travel > 0 ? 1 : travel < 0 ? -1 : 0;
}

// Median absolute count step per sample.
double CountStep(const PassSignal& pass) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < pass.count.size(); ++i)
    steps.push_back(std::fabs(pass.count[i] - pass.count[i - 1]));
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2),
                   steps.end());
  return steps[steps.size() / 2];
}

// A series of a pass on a uniform grid of counts x0 + m * step, m = 0..points-1; NaN where the
// series has no value (outside the counts it covers).
std::vector<double> Resampled(const std::vector<double>& count, const std::vector<double>& values,
                              double x0, double step, std::size_t points) {
  std::vector<std::pair<double, double>> byCount;
  byCount.reserve(count.size());
  for (std::size_t i = 0; i < count.size(); ++i)
    if (std::isfinite(values[i])) byCount.emplace_back(count[i], values[i]);
  std::vector<double> grid(points, std::numeric_limits<double>::quiet_NaN());
  if (byCount.empty()) return grid;
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t j = 0;
  for (std::size_t m = 0; m < points; ++m) {
    const double x = x0 + static_cast<double>(m) * step;
    if (x < byCount.front().first || x > byCount.back().first) continue;
    while (j + 2 < byCount.size() && byCount[j + 1].first <= x) ++j;
    const auto& [xa, ya] = byCount[j];
    const auto& [xb, yb] = byCount[std::min(j + 1, byCount.size() - 1)];
    grid[m] = xb > xa ? ya + (yb - ya) * std::clamp((x - xa) / (xb - xa), 0.0, 1.0) : ya;
  }
  return grid;
}

// Two series compared along the profile: one of each pass.
using SeriesPair = std::pair<std::vector<double>, std::vector<double>>;

// Correlation of a[m] with b at grid index m - offset (linear between grid points), pooled
// over the series pairs: their covariances summed over the product of their summed variances.
std::optional<double> Correlation(const std::vector<SeriesPair>& pairs, double offset) {
  double cov = 0, varA = 0, varB = 0;
  std::size_t points = 0;
  for (const auto& [a, b] : pairs) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    std::size_t n = 0;
    const double last = static_cast<double>(b.size() - 1);
    for (std::size_t m = 0; m < a.size(); ++m) {
      const double at = static_cast<double>(m) - offset;
      if (at < 0 || at > last) continue;
      const std::size_t i = static_cast<std::size_t>(at);
      const double f = at - static_cast<double>(i);
      const double vb = f == 0 ? b[i] : b[i] + (b[i + 1] - b[i]) * f;
      const double va = a[m];
      if (!std::isfinite(va) || !std::isfinite(vb)) continue;
      sa += va;
      sb += vb;
      saa += va * va;
      sbb += vb * vb;
      sab += va * vb;
      ++n;
    }
    if (n == 0) continue;
    const double count = static_cast<double>(n);
    cov += sab - sa * sb / count;
    varA += saa - sa * sa / count;
    varB += sbb - sb * sb / count;
    points = std::max(points, n);
  }
  if (points < kLeastOverlap) return std::nullopt;
  if (!(varA > 0 && varB > 0)) return std::nullopt;
  return cov / std::sqrt(varA * varB);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Removes the least-squares line from a grid signal: a drift or a regional trend along the
// profile matches itself at every shift and would hide the anomaly's peak.
void RemoveLine(std::vector<double>& grid) {
  double n = 0, sx = 0, sy = 0;
  for (std::size_t m = 0; m < grid.size(); ++m)
    if (std::isfinite(grid[m])) {
      n += 1;
      sx += static_cast<double>(m);
      sy += grid[m];
    }
  if (n < 2) return;
  const double mx = sx / n, my = sy / n;
  double sxx = 0, sxy = 0;
  for (std::size_t m = 0; m < grid.size(); ++m)
    if (std::isfinite(grid[m])) {
      const double dx = static_cast<double>(m) - mx;
      sxx += dx * dx;
      sxy += dx * (grid[m] - my);
    }
  const double slope = sxx > 0 ? sxy / sxx : 0;
  for (std::size_t m = 0; m < grid.size(); ++m)
    grid[m] -= my + slope * (static_cast<double>(m) - mx);
}

// Weighted median of (value, weight) pairs: the value where half the weight lies on each side.
double WeightedMedian(std::vector<std::pair<double, double>> values) {
  std::sort(values.begin(), values.end());
  double total = 0;
  for (const auto& [v, w] : values) total += w;
  double below = 0;
  for (const auto& [v, w] : values) {
    below += w;
    if (below >= total / 2) return v;
  }
  return values.back().first;
}

std::string Figure(double value) {
  std::string text = std::to_string(value);
  return text.substr(0, text.find('.') + 3);
}

}  // namespace

PassSignal PassSignalOf(const SurveyTable& table, const LogReadings& readings,
                        const LogHeader& header) {
  PassSignal pass;
  pass.profile = header.ProfileNumber;
  // Each sensor's along-track offset in counts: its readings lie there from the encoder's count.
  std::array<double, kSensorCount> offset{};
  bool hasFrame = false;
  if (const auto frame = EncoderFrameOfLog(header); frame && frame->scale != 0) {
    hasFrame = true;
    for (int k = 0; k < kSensorCount; ++k) {
      offset[k] = static_cast<double>(frame->yOffset[k] * 1000 / frame->scale);
      pass.across.push_back(static_cast<double>(frame->x[k]));
    }
  }
  std::vector<std::optional<std::int32_t>> counts(static_cast<std::size_t>(readings.Samples()));
  for (int i = 0; i < readings.Samples(); ++i) counts[i] = TryParseInteger(table.Cell(2, i + 3));

  // Per sensor and component: its readings, less their median, by the count where they were
  // taken.
  const int components = readings.Components();
  const int seriesCount = kSensorCount * components;
  std::vector<std::vector<std::pair<double, double>>> along(static_cast<std::size_t>(seriesCount));
  for (int k = 0; k < kSensorCount; ++k)
    for (int c = 0; c < components; ++c) {
      auto& points = along[static_cast<std::size_t>(k * components + c)];
      std::vector<double> values;
      for (const int i : readings.SeriesSamples(k))
        if (counts[i] && !(readings.State(i, k) & LogReadings::kUnrepaired)) {
          points.emplace_back(*counts[i] + offset[k], readings.Value(i, k, c));
          values.push_back(readings.Value(i, k, c));
        }
      if (values.empty()) continue;
      const double median = Median(std::move(values));
      for (auto& point : points) point.second -= median;
      std::stable_sort(points.begin(), points.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    }
  // The component an anomaly shows alike on every sensor, for the mean: the vertical one of a
  // three-component sensor (the horizontal ones change sign across a source), the total field
  // of a gradiometer.
  const int vertical = components == 3 ? 2 : 0;
  pass.components = components;
  if (hasFrame) pass.sensors.resize(static_cast<std::size_t>(seriesCount));
  pass.componentMeans.resize(static_cast<std::size_t>(components));
  std::vector<double> value(static_cast<std::size_t>(seriesCount));
  for (int i = 0; i < readings.Samples(); ++i) {
    if (!counts[i]) continue;
    const double x = *counts[i];
    std::vector<double> sum(static_cast<std::size_t>(components), 0);
    std::vector<int> present(static_cast<std::size_t>(components), 0);
    for (int s = 0; s < seriesCount; ++s) {
      const auto& points = along[static_cast<std::size_t>(s)];
      value[s] = std::numeric_limits<double>::quiet_NaN();
      if (points.empty() || x < points.front().first || x > points.back().first) continue;
      auto upper = std::lower_bound(points.begin(), points.end(), x,
                                    [](const auto& p, double at) { return p.first < at; });
      if (upper == points.begin()) {
        value[s] = upper->second;
      } else {
        const auto& [xa, ya] = *(upper - 1);
        const auto& [xb, yb] = *upper;
        value[s] = xb > xa ? ya + (yb - ya) * (x - xa) / (xb - xa) : yb;
      }
      sum[static_cast<std::size_t>(s % components)] += value[s];
      ++present[static_cast<std::size_t>(s % components)];
    }
    if (present[static_cast<std::size_t>(vertical)] == 0) continue;
    pass.count.push_back(x);
    pass.signal.push_back(sum[vertical] / present[vertical]);
    for (int c = 0; c < components; ++c)
      pass.componentMeans[c].push_back(present[c] ? sum[c] / present[c]
                                                  : std::numeric_limits<double>::quiet_NaN());
    for (std::size_t s = 0; s < pass.sensors.size(); ++s) pass.sensors[s].push_back(value[s]);
  }
  return pass;
}

std::optional<PairMatch> MatchOppositePasses(const PassSignal& earlier, const PassSignal& later) {
  const int direction = DirectionOf(earlier);
  const double step = CountStep(earlier);
  if (direction == 0 || DirectionOf(later) != -direction || !(step > 0)) return std::nullopt;
  auto [minA, maxA] = std::minmax_element(earlier.count.begin(), earlier.count.end());
  auto [minB, maxB] = std::minmax_element(later.count.begin(), later.count.end());
  const double x0 = std::max(*minA, *minB), x1 = std::min(*maxA, *maxB);
  if (!(x1 > x0)) return std::nullopt;
  const std::size_t points = static_cast<std::size_t>(std::floor((x1 - x0) / step)) + 1;
  // The sensors of the two passes that ran along nearly the same line are compared with each
  // other: they see an anomaly alike, where the means over whole passes over neighbouring
  // strips see it at different distances and in different shapes. Without such sensors (no
  // encoder frame, or strips apart), the means are compared.
  // Every component takes part: each is compared with the same component of the other pass.
  std::vector<SeriesPair> pairs;
  const int components = earlier.components;
  const std::size_t seriesCount = static_cast<std::size_t>(kSensorCount * components);
  if (components > 0 && later.components == components && earlier.sensors.size() == seriesCount &&
      later.sensors.size() == seriesCount && earlier.across.size() == kSensorCount &&
      later.across.size() == kSensorCount)
    for (int k = 0; k < kSensorCount; ++k) {
      int nearest = 0;
      for (int j = 1; j < kSensorCount; ++j)
        if (std::fabs(later.across[j] - earlier.across[k]) <
            std::fabs(later.across[nearest] - earlier.across[k]))
          nearest = j;
      if (!(std::fabs(later.across[nearest] - earlier.across[k]) <= kNearSensorsM)) continue;
      for (int c = 0; c < components; ++c) {
        pairs.emplace_back(
            Resampled(earlier.count, earlier.sensors[k * components + c], x0, step, points),
            Resampled(later.count, later.sensors[nearest * components + c], x0, step, points));
        // The horizontal components of a three-component sensor point to the right of travel
        // and along it: driven the other way, they read the same field with the opposite sign.
        if (components == 3 && c < 2)
          for (double& value : pairs.back().second) value = -value;
      }
    }
  if (pairs.empty() && earlier.componentMeans.size() == later.componentMeans.size() &&
      !earlier.componentMeans.empty())
    for (std::size_t c = 0; c < earlier.componentMeans.size(); ++c) {
      pairs.emplace_back(Resampled(earlier.count, earlier.componentMeans[c], x0, step, points),
                         Resampled(later.count, later.componentMeans[c], x0, step, points));
      if (earlier.componentMeans.size() == 3 && c < 2)
        for (double& value : pairs.back().second) value = -value;
    }
  if (pairs.empty())
    pairs.emplace_back(Resampled(earlier.count, earlier.signal, x0, step, points),
                       Resampled(later.count, later.signal, x0, step, points));
  for (auto& [a, b] : pairs) {
    RemoveLine(a);
    RemoveLine(b);
  }

  // With a lag N, earlier(x) = later(x - 2 N step direction): grid offset 2 N direction.
  const int steps = static_cast<int>(kLargestShift / kShiftStep);
  std::vector<std::optional<double>> r(2 * steps + 1);
  int best = -1;
  double weakest = 1;
  for (int s = -steps; s <= steps; ++s) {
    r[s + steps] = Correlation(pairs, s * kShiftStep * direction);
    if (!r[s + steps]) continue;
    weakest = std::min(weakest, *r[s + steps]);
    if (best < 0 || *r[s + steps] > *r[best]) best = s + steps;
  }
  if (best < 0) return std::nullopt;
  PairMatch match;
  match.points = points;
  match.peak = *r[best];
  match.contrast = match.peak - weakest;
  match.shift = (best - steps) * kShiftStep;
  const auto at = [&](int index) -> std::optional<double> {
    if (index < 0 || index >= static_cast<int>(r.size())) return std::nullopt;
    return r[index];
  };
  // Between the quarter steps: the vertex of the parabola through the best and its neighbours.
  if (const auto left = at(best - 1), right = at(best + 1); left && right) {
    match.interior = true;
    const double curvature = *left - 2 * match.peak + *right;
    if (curvature < 0)
      match.shift += std::clamp(0.5 * (*left - *right) / curvature, -0.5, 0.5) * kShiftStep;
  }
  const int oneSample = static_cast<int>(1 / kShiftStep);
  double around = 0;
  int sides = 0;
  for (const int side : {best - oneSample, best + oneSample})
    if (const auto value = at(side)) {
      around += *value;
      ++sides;
    }
  match.sharpness = sides ? match.peak - around / sides : 0;
  return match;
}

LagEstimate EstimateLag(std::vector<PassSignal> passes) {
  LagEstimate estimate;
  if (passes.size() < 2) {
    estimate.reason = "a single pass: no opposite passes to compare";
    return estimate;
  }
  std::stable_sort(passes.begin(), passes.end(),
                   [](const PassSignal& a, const PassSignal& b) { return a.profile < b.profile; });
  bool opposite = false, matched = false;
  double bestPeak = -1;
  for (std::size_t i = 1; i < passes.size(); ++i) {
    const int da = DirectionOf(passes[i - 1]), db = DirectionOf(passes[i]);
    if (da == 0 || db != -da) continue;
    opposite = true;
    LagPair pair;
    pair.earlierProfile = passes[i - 1].profile;
    pair.laterProfile = passes[i].profile;
    const auto match = MatchOppositePasses(passes[i - 1], passes[i]);
    if (!match) {
      pair.note = "the passes do not overlap enough";
      estimate.pairList.push_back(pair);
      continue;
    }
    matched = true;
    pair.matched = true;
    pair.lag = match->shift / 2;
    pair.peak = match->peak;
    pair.sharpness = match->sharpness;
    pair.contrast = match->contrast;
    bestPeak = std::max(bestPeak, match->peak);
    // Passes over different ground still have a best shift: a weak match, a best shift at the
    // end of the range or a flat match carries no lag.
    if (!(match->peak >= kLeastLagCorrelation))
      pair.note = "correlation below " + Figure(kLeastLagCorrelation);
    else if (!match->interior)
      pair.note = "best shift at the end of the range";
    else if (!(match->contrast >= kLeastLagContrast))
      pair.note = "no clear peak";
    else
      pair.used = true;
    // A pair places its peak the more surely the closer its passes match, the more ground they
    // share and the sharper the peak is: a broad hump far from a source matches well at many
    // shifts, a narrow anomaly right under both passes at one.
    if (pair.used) {
      const double r2 =
          std::min(match->peak * match->peak, kLagTrustedCorrelation * kLagTrustedCorrelation);
      pair.weight =
          static_cast<double>(match->points) * std::max(match->sharpness, 0.0) * r2 / (1 - r2);
      if (!(pair.weight > 0)) {
        pair.used = false;
        pair.note = "no clear peak";
      }
    }
    estimate.pairList.push_back(pair);
  }
  if (!matched) {
    estimate.reason = opposite ? "neighbouring opposite passes do not overlap enough"
                               : "every pass runs the same way: no opposite passes to compare";
    return estimate;
  }
  std::vector<std::pair<double, double>> carrying;
  for (const LagPair& pair : estimate.pairList)
    if (pair.used) carrying.emplace_back(pair.lag, pair.weight);
  if (carrying.empty()) {
    estimate.peak = bestPeak;
    estimate.reason =
        "the opposite passes match too weakly to trust a lag (no pair carries signal: best "
        "correlation " +
        Figure(bestPeak) + ", needed " + Figure(kLeastLagCorrelation) + ")";
    return estimate;
  }
  // Pairs that disagree with the weighted median by more than a sample are left out; the rest
  // are averaged by weight.
  const double median = WeightedMedian(carrying);
  double sum = 0, weights = 0, peaks = 0, sharpness = 0;
  for (LagPair& pair : estimate.pairList) {
    if (!pair.used) continue;
    if (std::fabs(pair.lag - median) > kLagAgreementSamples) {
      pair.used = false;
      pair.weight = 0;
      pair.note = "disagrees with the other pairs";
      continue;
    }
    sum += pair.weight * pair.lag;
    weights += pair.weight;
    peaks += pair.weight * pair.peak;
    sharpness += pair.weight * pair.sharpness;
    ++estimate.pairs;
  }
  for (LagPair& pair : estimate.pairList)
    if (pair.used) pair.weight /= weights;
  // Hundredths of a sample: finer than any estimate holds, and a lag that reads as it is.
  estimate.lag = std::round(sum / weights / kLagResolution) * kLagResolution;
  estimate.peak = peaks / weights;
  estimate.sharpness = sharpness / weights;
  return estimate;
}

}  // namespace zelvane
