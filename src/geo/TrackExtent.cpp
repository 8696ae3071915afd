/*
 * Folds the coordinate cells of a log, row by row, into the smallest rectangle of signed degrees
 * that holds every usable fix.
 */
#include "geo/TrackExtent.h"

#include <algorithm>
#include <cmath>

#include "survey/NumberParsing.h"

namespace zelvane {

std::optional<LonLatExtent> TrackExtentOfLog(const SurveyTable& table, const LogHeader& header) {
  std::optional<LonLatExtent> extent;
  for (int row = 3; row < table.RowCount(); ++row) {
    const auto latitude = TryParseNumber(table.Cell(0, row));
    const auto longitude = TryParseNumber(table.Cell(1, row));
    if (!latitude || !longitude) continue;
    const double lat = *latitude * header.LatitudeSign;
    const double lon = *longitude * header.LongitudeSign;
    // Tested before the fold: a NaN in the first fix would stay in its edges, since std::min and
    // std::max compare false against it.
    if (!std::isfinite(lat) || !std::isfinite(lon)) continue;
    if (!extent) {
      extent = LonLatExtent{lon, lon, lat, lat};
      continue;
    }
    extent->westLon = std::min(extent->westLon, lon);
    extent->eastLon = std::max(extent->eastLon, lon);
    extent->southLat = std::min(extent->southLat, lat);
    extent->northLat = std::max(extent->northLat, lat);
  }
  return extent;
}

}  // namespace zelvane
