#include "shell/window/map/ProfileSeries.h"

#include <algorithm>
#include <cmath>

namespace zelvane {

bool SensorProfiles::Empty() const {
  return std::all_of(series.begin(), series.end(),
                     [](const ProfileSeries& s) { return s.readings == 0; });
}

SensorProfiles BuildSensorProfiles(const MapReadings& readings, std::size_t pointsPerSeries) {
  SensorProfiles profiles;
  profiles.alongDistance = readings.frame == MapFrame::GpsProjected;
  std::array<std::vector<std::size_t>, kSensorCount> members;
  for (std::size_t i = 0; i < readings.Size(); ++i)
    if (readings.sensor[i] < kSensorCount) members[readings.sensor[i]].push_back(i);

  for (int k = 0; k < kSensorCount; ++k) {
    const std::vector<std::size_t>& rows = members[k];
    ProfileSeries& series = profiles.series[k];
    series.readings = rows.size();
    if (rows.empty()) continue;
    const std::size_t run =
        (rows.size() + pointsPerSeries - 1) / std::max<std::size_t>(pointsPerSeries, 1);
    series.points.reserve(rows.size() / run + 1);
    double travelled = 0;
    for (std::size_t start = 0; start < rows.size(); start += run) {
      const std::size_t end = std::min(start + run, rows.size());
      ProfilePoint point;
      point.low = point.high = readings.value[rows[start]];
      double sumAlong = 0, sumValue = 0;
      for (std::size_t j = start; j < end; ++j) {
        const std::size_t i = rows[j];
        double along = readings.y[i];
        if (profiles.alongDistance) {
          if (j > 0) {
            const std::size_t before = rows[j - 1];
            travelled += std::hypot(static_cast<double>(readings.x[i]) - readings.x[before],
                                    static_cast<double>(readings.y[i]) - readings.y[before]);
          }
          along = travelled;
        } else {
          along = readings.YM(i);
        }
        const double value = readings.value[i];
        sumAlong += along;
        sumValue += value;
        point.low = std::min(point.low, value);
        point.high = std::max(point.high, value);
      }
      const double n = static_cast<double>(end - start);
      point.along = sumAlong / n;
      point.mean = sumValue / n;
      series.points.push_back(point);
    }
  }
  return profiles;
}

}  // namespace zelvane
