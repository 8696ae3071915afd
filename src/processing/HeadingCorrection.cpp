/*
 * Condenses a log's readings into short averaged records for the heading fit and later subtracts
 * the fitted terms from the readings. Both directions choose readings and their shifted samples by
 * the same rules, so the terms are removed from the kind of readings they were fitted to.
 */
#include "processing/HeadingCorrection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zelvane {

namespace {

// The sample whose place and heading a reading at `sample` takes: `lag` samples earlier, to the
// nearest sample; none outside the log.
std::optional<int> PlacedSample(int sample, std::optional<double> lag, int samples) {
  if (!lag) return sample;
  // Sample 10 with a lag of 2.4 gives 7.6, so sample 8. In the default rounding mode halves go to
  // the even sample: 7.5 and 8.5 both give 8.
  const double at = std::nearbyint(sample - *lag);
  if (at < 0 || at >= samples) return std::nullopt;
  return static_cast<int>(at);
}

// An unrepaired reading holds a 0 in place of a measurement, which would distort the medians and
// gain nothing from a correction.
bool Correctable(const LogReadings& readings, int sample, int sensor) {
  return readings.InSeries(sample, sensor) &&
         !(readings.State(sample, sensor) & LogReadings::kUnrepaired);
}

int Sector(double heading) {
  return static_cast<int>(std::lround(heading / (kHeadingSectorDeg * std::numbers::pi / 180)));
}

// Needs at least one value and reorders them. For 1, 2, 3, 4 the middle element is 3, the largest
// before it is 2, and the result is 2.5.
float Median(std::vector<float>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 == 1) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace

void AddHeadingRecords(const LogReadings& readings, const LogTravel& travel, double cellM,
                       std::optional<double> lag, std::vector<HeadingRecord>& records) {
  if (!travel.frame) return;
  const int samples = std::min(readings.Samples(), travel.Samples());
  const int components = readings.Components();
  std::array<std::vector<float>, 3> block;
  for (int k = 0; k < kSensorCount; ++k) {
    double sumX = 0, sumY = 0, sumSin = 0, sumCos = 0;
    double firstX = 0, firstY = 0;
    int sector = 0, count = 0;
    const auto flush = [&] {
      if (count == 0) return;
      HeadingRecord record;
      record.xM = static_cast<float>(sumX / count);
      record.yM = static_cast<float>(sumY / count);
      // Averaging by sine and cosine keeps headings near the wrap together: 179 and -179 degrees
      // give 180, not 0.
      record.heading = static_cast<float>(std::atan2(sumSin, sumCos));
      record.sensor = static_cast<std::uint8_t>(k);
      for (int c = 0; c < components; ++c) record.value[c] = Median(block[c]);
      records.push_back(record);
      for (auto& values : block) values.clear();
      sumX = sumY = sumSin = sumCos = 0;
      count = 0;
    };
    for (int i = 0; i < samples; ++i) {
      if (!Correctable(readings, i, k)) continue;
      const auto at = PlacedSample(i, lag, samples);
      if (!at || !std::isfinite(travel.heading[*at])) continue;
      const double heading = travel.heading[*at];
      const auto [x, y] = travel.SensorPlace(*at, k);
      if (!std::isfinite(x) || !std::isfinite(y)) continue;
      // A block also ends at a quarter cell from its first place, not from the previous one: with
      // 1 m cells, beyond 0.25 m. That keeps each record's mean place and heading representative.
      if (count > 0 && (count == kRecordSamples || Sector(heading) != sector ||
                        std::hypot(x - firstX, y - firstY) > cellM / 4))
        flush();
      if (count == 0) {
        firstX = x;
        firstY = y;
        sector = Sector(heading);
      }
      sumX += x;
      sumY += y;
      sumSin += std::sin(heading);
      sumCos += std::cos(heading);
      for (int c = 0; c < components; ++c)
        block[c].push_back(static_cast<float>(readings.Value(i, k, c)));
      ++count;
    }
    // Writes the sensor's last, partly filled block, so nothing leaks into the next sensor.
    flush();
  }
}

std::array<std::size_t, kSensorCount> RemoveHeadingTerms(LogReadings& readings,
                                                         const LogTravel& travel,
                                                         const HeadingFit& fit,
                                                         std::optional<double> lag) {
  std::array<std::size_t, kSensorCount> corrected{};
  if (!fit.fitted || !travel.frame) return corrected;
  const int samples = std::min(readings.Samples(), travel.Samples());
  for (int k = 0; k < kSensorCount; ++k) {
    std::array<double, 3> carry{};
    for (int i = 0; i < samples; ++i) {
      if (!Correctable(readings, i, k)) continue;
      const auto at = PlacedSample(i, lag, samples);
      if (!at || !std::isfinite(travel.heading[*at])) continue;
      for (int c = 0; c < readings.Components(); ++c) {
        const double exact = readings.Value(i, k, c) -
                             fit.sensors[k].components[c].At(travel.heading[*at]) + carry[c];
        const double value = std::nearbyint(exact);
        // A value the term would push out of 32 bits keeps its reading.
        if (value < std::numeric_limits<std::int32_t>::min() ||
            value > std::numeric_limits<std::int32_t>::max())
          continue;
        // The rounding remainder goes into the next reading, so the mean keeps the fraction.
        // Taking 0.4 off a steady 100 gives 100, 99, 100, 99, 100, whose mean is 99.6; plain
        // rounding would leave 100 throughout.
        carry[c] = exact - value;
        readings.SetValue(i, k, c, static_cast<std::int32_t>(value));
      }
      ++corrected[k];
    }
  }
  return corrected;
}

}  // namespace zelvane
