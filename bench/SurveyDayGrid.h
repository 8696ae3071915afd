#pragma once
// A finished grid shaped like a survey day's GPS map (100 profiles of 10^4 samples, 0.3 m
// cells): 5683 x 1360 cells, a regional field rising 1300 nT from north to south with gentle
// anomalies and cell-to-cell noise, and wedges of no data along the north and south edges
// where the profiles' ends run askew.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "mapping/Grid.h"

namespace zelvane {

inline Grid SurveyDayGrid() {
  Grid grid;
  grid.cellM = 0.3;
  grid.columns = 5683;
  grid.rows = 1360;
  grid.westM = 387'050;     // UTM easting, metres
  grid.southM = 6'150'990;  // UTM northing, metres
  grid.readings = 11'998'800;
  grid.mean.resize(grid.columns * grid.rows);
  grid.count.resize(grid.columns * grid.rows);
  const double rows = static_cast<double>(grid.rows);
  const double columns = static_cast<double>(grid.columns);
  std::uint32_t noise = 12345;  // a fixed linear congruential sequence: the same grid every run
  for (std::size_t r = 0; r < grid.rows; ++r) {
    for (std::size_t c = 0; c < grid.columns; ++c) {
      const double across = static_cast<double>(c) / columns;  // 0 west .. 1 east
      const double down = static_cast<double>(r) / rows;       // 0 north .. 1 south
      const std::size_t i = grid.Index(c, r);
      noise = noise * 1'664'525u + 1'013'904'223u;
      if (down < 0.12 * (1 - across) || down > 1 - 0.12 * across) {
        grid.mean[i] = std::numeric_limits<float>::quiet_NaN();
        continue;
      }
      const double anomaly =
          40 * std::sin(static_cast<double>(c) * 0.01) * std::cos(static_cast<double>(r) * 0.013);
      const double jitter = static_cast<double>(noise >> 8) / (1 << 24) * 4 - 2;  // -2 .. 2 nT
      grid.mean[i] = static_cast<float>(48'800 + 1300 * down + anomaly + jitter);
      grid.count[i] = 1 + (noise >> 30);
    }
  }
  return grid;
}

}  // namespace zelvane
