#include "shell/window/map/ProfileSeries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zelvane {

bool SensorProfiles::Empty() const {
  return std::all_of(series.begin(), series.end(),
                     [](const ProfileSeries& s) { return s.readings == 0; });
}

SensorProfiles BuildSensorProfiles(const MapReadings& readings, std::size_t pointsPerSeries) {
  SensorProfiles profiles;
  profiles.alongDistance = readings.frame == MapFrame::GpsProjected;
  profiles.valueLabel = readings.quantity;
  if (!readings.units.isEmpty())
    profiles.valueLabel +=
        (profiles.valueLabel.isEmpty() ? QString() : QStringLiteral(", ")) + readings.units;
  for (std::uint8_t k : readings.sensor)
    if (k < kSensorCount) ++profiles.series[k].readings;

  // One pass over the readings, each sensor's run and track followed on its own, so that no
  // list of every sensor's readings is made (12 million entries on a long log).
  struct Run {
    std::size_t length = 1;  // readings per point
    std::size_t taken = 0;   // readings of the sensor so far
    std::size_t inRun = 0;
    double travelled = 0;  // metres along the sensor's own track
    float lastX = 0;
    float lastY = 0;
    double sumAlong = 0;
    double sumValue = 0;
    ProfilePoint point;
  };
  // Arranged GPS tables: one axis for all sensors, the distance the cart travelled. Each step
  // from one sample to the next is the mean move of the sensors read in both, so a sensor
  // missing from a sample neither adds nor drops distance. (Point files know no samples: each
  // sensor's own track stands in.)
  const bool cartDistance = profiles.alongDistance && !readings.FromPointFiles();
  std::vector<double> cartTravelled;  // per sample, in the order of the readings
  if (cartDistance) {
    std::array<double, kSensorCount> lastX{}, lastY{};
    std::array<std::int32_t, kSensorCount> lastRow;
    lastRow.fill(-1);
    std::int32_t previousRow = -1;
    double travelled = 0, sumDx = 0, sumDy = 0;
    int moved = 0;
    // Each sample's mean position: the step when two samples share no sensor.
    double sumX = 0, sumY = 0, lastMeanX = 0, lastMeanY = 0;
    int inSample = 0;
    bool haveLastMean = false;
    const auto closeSample = [&] {
      const double meanX = sumX / inSample, meanY = sumY / inSample;
      if (moved > 0)
        travelled += std::sqrt(sumDx * sumDx + sumDy * sumDy) / moved;
      else if (haveLastMean)
        travelled += std::hypot(meanX - lastMeanX, meanY - lastMeanY);
      cartTravelled.push_back(travelled);
      lastMeanX = meanX;
      lastMeanY = meanY;
      haveLastMean = true;
      sumDx = sumDy = sumX = sumY = 0;
      moved = inSample = 0;
    };
    std::int32_t currentRow = -1;
    for (std::size_t i = 0; i < readings.Size(); ++i) {
      const std::uint8_t k = readings.sensor[i];
      if (k >= kSensorCount) continue;
      if (readings.row[i] != currentRow) {
        if (currentRow >= 0) closeSample();
        previousRow = currentRow;
        currentRow = readings.row[i];
      }
      const double x = readings.x[i], y = readings.y[i];
      sumX += x;
      sumY += y;
      ++inSample;
      if (lastRow[k] >= 0 && lastRow[k] == previousRow) {
        sumDx += x - lastX[k];
        sumDy += y - lastY[k];
        ++moved;
      }
      lastX[k] = x;
      lastY[k] = y;
      lastRow[k] = currentRow;
    }
    if (currentRow >= 0) closeSample();
  }
  std::size_t sample = 0;
  std::int32_t sampleRow = -1;

  std::array<Run, kSensorCount> runs;
  for (int k = 0; k < kSensorCount; ++k) {
    ProfileSeries& series = profiles.series[k];
    if (series.readings == 0) continue;
    runs[k].length =
        (series.readings + pointsPerSeries - 1) / std::max<std::size_t>(pointsPerSeries, 1);
    series.points.reserve(series.readings / runs[k].length + 1);
  }
  for (std::size_t i = 0; i < readings.Size(); ++i) {
    const std::uint8_t k = readings.sensor[i];
    if (k >= kSensorCount) continue;
    Run& run = runs[k];
    double along;
    if (cartDistance) {
      if (readings.row[i] != sampleRow) {
        if (sampleRow >= 0) ++sample;
        sampleRow = readings.row[i];
      }
      along = cartTravelled[std::min(sample, cartTravelled.size() - 1)];
    } else if (profiles.alongDistance) {
      if (run.taken > 0) {
        const double dx = static_cast<double>(readings.x[i]) - run.lastX;
        const double dy = static_cast<double>(readings.y[i]) - run.lastY;
        run.travelled += std::sqrt(dx * dx + dy * dy);  // hypot's range guard is not needed
      }
      run.lastX = readings.x[i];
      run.lastY = readings.y[i];
      along = run.travelled;
    } else {
      along = readings.YM(i);
    }
    const double value = readings.value[i];
    if (run.inRun == 0) {
      run.point.low = run.point.high = value;
      run.sumAlong = run.sumValue = 0;
    }
    run.sumAlong += along;
    run.sumValue += value;
    run.point.low = std::min(run.point.low, value);
    run.point.high = std::max(run.point.high, value);
    ++run.taken;
    ++run.inRun;
    if (run.inRun == run.length || run.taken == profiles.series[k].readings) {
      const double n = static_cast<double>(run.inRun);
      run.point.along = run.sumAlong / n;
      run.point.mean = run.sumValue / n;
      profiles.series[k].points.push_back(run.point);
      run.inRun = 0;
    }
  }
  return profiles;
}

}  // namespace zelvane
