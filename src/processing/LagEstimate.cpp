#include "processing/LagEstimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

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

// The signal of a pass on a uniform grid of counts x0 + m * step, m = 0..points-1.
std::vector<double> Resampled(const PassSignal& pass, double x0, double step, std::size_t points) {
  std::vector<std::pair<double, double>> byCount;
  byCount.reserve(pass.count.size());
  for (std::size_t i = 0; i < pass.count.size(); ++i)
    byCount.emplace_back(pass.count[i], pass.signal[i]);
  std::stable_sort(byCount.begin(), byCount.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<double> grid(points);
  std::size_t j = 0;
  for (std::size_t m = 0; m < points; ++m) {
    const double x = x0 + static_cast<double>(m) * step;
    while (j + 2 < byCount.size() && byCount[j + 1].first <= x) ++j;
    const auto& [xa, ya] = byCount[j];
    const auto& [xb, yb] = byCount[std::min(j + 1, byCount.size() - 1)];
    grid[m] = xb > xa ? ya + (yb - ya) * std::clamp((x - xa) / (xb - xa), 0.0, 1.0) : ya;
  }
  return grid;
}

// Pearson correlation of a[m] with b at grid index m - offset (linear between grid points).
std::optional<double> Correlation(const std::vector<double>& a, const std::vector<double>& b,
                                  double offset) {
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
    sa += va;
    sb += vb;
    saa += va * va;
    sbb += vb * vb;
    sab += va * vb;
    ++n;
  }
  if (n < kLeastOverlap) return std::nullopt;
  const double count = static_cast<double>(n);
  const double cov = sab - sa * sb / count;
  const double va = saa - sa * sa / count, vb = sbb - sb * sb / count;
  if (!(va > 0 && vb > 0)) return std::nullopt;
  return cov / std::sqrt(va * vb);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

PassSignal PassSignalOf(const SurveyTable& table, const LogReadings& readings, int profile) {
  PassSignal pass;
  pass.profile = profile;
  std::array<double, kSensorCount> median{};
  for (int k = 0; k < kSensorCount; ++k) {
    std::vector<double> values;
    for (const int i : readings.SeriesSamples(k)) values.push_back(readings.Value(i, k, 0));
    if (!values.empty()) median[k] = Median(std::move(values));
  }
  for (int i = 0; i < readings.Samples(); ++i) {
    const auto count = TryParseInteger(table.Cell(2, i + 3));
    if (!count) continue;
    double sum = 0;
    int sensors = 0;
    for (int k = 0; k < kSensorCount; ++k) {
      if (!readings.InSeries(i, k)) continue;
      sum += readings.Value(i, k, 0) - median[k];
      ++sensors;
    }
    if (sensors == 0) continue;
    pass.count.push_back(*count);
    pass.signal.push_back(sum / sensors);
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
  const std::vector<double> a = Resampled(earlier, x0, step, points);
  const std::vector<double> b = Resampled(later, x0, step, points);

  // With a lag N, earlier(x) = later(x - 2 N step direction): grid offset 2 N direction.
  const int steps = static_cast<int>(kLargestShift / kShiftStep);
  std::vector<std::optional<double>> r(2 * steps + 1);
  int best = -1;
  for (int s = -steps; s <= steps; ++s) {
    r[s + steps] = Correlation(a, b, s * kShiftStep * direction);
    if (r[s + steps] && (best < 0 || *r[s + steps] > *r[best])) best = s + steps;
  }
  if (best < 0) return std::nullopt;
  PairMatch match;
  match.shift = (best - steps) * kShiftStep;
  match.peak = *r[best];
  const int oneSample = static_cast<int>(1 / kShiftStep);
  double around = 0;
  int sides = 0;
  for (const int side : {best - oneSample, best + oneSample})
    if (side >= 0 && side < static_cast<int>(r.size()) && r[side]) {
      around += *r[side];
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
  std::vector<double> lags;
  double peaks = 0, sharpness = 0;
  bool opposite = false;
  for (std::size_t i = 1; i < passes.size(); ++i) {
    const int da = DirectionOf(passes[i - 1]), db = DirectionOf(passes[i]);
    if (da == 0 || db != -da) continue;
    opposite = true;
    if (const auto match = MatchOppositePasses(passes[i - 1], passes[i])) {
      lags.push_back(match->shift / 2);
      peaks += match->peak;
      sharpness += match->sharpness;
    }
  }
  if (lags.empty()) {
    estimate.reason = opposite ? "neighbouring opposite passes do not overlap enough"
                               : "every pass runs the same way: no opposite passes to compare";
    return estimate;
  }
  estimate.pairs = static_cast<int>(lags.size());
  estimate.peak = peaks / estimate.pairs;
  estimate.sharpness = sharpness / estimate.pairs;
  // Passes over different ground still have a best shift; a weak match is no estimate, and
  // shifting every log by it would smear the survey instead of mending it.
  if (!(estimate.peak >= kLeastLagCorrelation)) {
    estimate.reason = "the opposite passes match too weakly to trust a lag (correlation " +
                      std::to_string(estimate.peak).substr(0, 4) + ", needed " +
                      std::to_string(kLeastLagCorrelation).substr(0, 4) + ")";
    return estimate;
  }
  estimate.lag = Median(lags);
  return estimate;
}

}  // namespace zelvane
