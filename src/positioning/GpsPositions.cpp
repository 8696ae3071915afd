/*
 * Places each sensor in longitude and latitude from the antenna's track, by the specified
 * placement, the metre-true one or both. Headings come first: they are worked out over the track
 * and handed back to the caller, who passes them in again with each sample. SetSample loads one
 * sample into the placements in use, and Place then answers for its sensors, so it relies on the
 * latest SetSample.
 */
#include "positioning/GpsPositions.h"

#include <cmath>

#include "survey/CellNumbers.h"
#include "survey/ConversionFailure.h"
#include "survey/NumberParsing.h"

namespace zelvane {

GpsPositions::GpsPositions(const LogHeader& header, const GeolocationOptions& options)
    : choice_(options.choice),
      headingWindow_(options.headingWindow),
      latitudeSign_(header.LatitudeSign),
      longitudeSign_(header.LongitudeSign),
      specified_(header),
      true_(header) {}

double GpsPositions::SpecifiedHeadingOfLog(const SurveyTable& table) const {
  if (!NeedsSpecified()) return 0;
  const int last = table.RowCount() - 1;
  // Column 0 is latitude and column 1 longitude.
  const double firstLat = NumberCell(table, 0, 3), firstLon = NumberCell(table, 1, 3);
  const double lastLat = NumberCell(table, 0, last), lastLon = NumberCell(table, 1, last);
  return HeadingOfTravel(latitudeSign_, firstLat, firstLon, lastLat, lastLon, last);
}

std::vector<double> GpsPositions::TrueHeadings(const std::vector<double>& lat,
                                               const std::vector<double>& lon, int count,
                                               bool averageHeading) const {
  if (!NeedsTrue()) return {};
  std::vector<double> signedLat(static_cast<std::size_t>(count)),
      signedLon(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // With a sign of -1, 10.5 becomes -10.5. The index is unchecked, so both vectors need at least
    // `count` elements.
    signedLat[i] = lat[i] * latitudeSign_;
    signedLon[i] = lon[i] * longitudeSign_;
  }
  return zelvane::TrueHeadings(signedLat, signedLon, headingWindow_, averageHeading);
}

std::vector<double> GpsPositions::TrueHeadingsOfTable(const SurveyTable& table,
                                                      bool averageHeading) const {
  if (!NeedsTrue()) return {};
  // Up to the first coordinate that does not parse: the placement stops there when it gets
  // there, and the heading is smoothed over the track before it.
  std::vector<double> lat, lon;
  for (int row = 3; row < table.RowCount(); ++row) {
    const auto rowLat = TryParseNumber(table.Cell(0, row));
    const auto rowLon = TryParseNumber(table.Cell(1, row));
    if (!rowLat || !rowLon) break;
    lat.push_back(*rowLat);
    lon.push_back(*rowLon);
  }
  // The degrees go on unsigned: applying a sign of -1 here as well would cancel the one applied
  // there.
  return TrueHeadings(lat, lon, static_cast<int>(lat.size()), averageHeading);
}

void GpsPositions::SetSample(int row, double latitude, double longitude, double specifiedHeading,
                             double trueHeading) {
  row_ = row;
  // The specified placement takes unsigned degrees, the metre-true one signed degrees.
  if (NeedsSpecified()) specified_.SetSample(row, latitude, longitude, specifiedHeading);
  if (NeedsTrue())
    true_.SetSample(latitude * latitudeSign_, longitude * longitudeSign_, trueHeading);
}

void GpsPositions::Place(int sensor, PlacedReading& reading) const {
  const GeoPosition specified = NeedsSpecified() ? specified_.Place(sensor) : GeoPosition{};
  GeoPosition ground = specified;  // where no metre-true position is wanted or found
  if (NeedsTrue()) {
    const GeoPosition metreTrue = true_.Place(sensor);
    // A latitude of 90.2 counts as no result: the map then keeps the specified position, or the
    // placement stops if only metre-true was chosen.
    if (std::isfinite(metreTrue.longitude) && std::isfinite(metreTrue.latitude) &&
        std::fabs(metreTrue.latitude) <= 90)
      ground = metreTrue;
    else if (choice_ == GeolocationChoice::True)
      throw InvalidOperation(row_);
  }
  // Without a specified placement `specified` is only a default value, so the tables take the
  // metre-true position too.
  const GeoPosition& table = NeedsSpecified() ? specified : ground;
  reading.longitude = table.longitude;
  reading.latitude = table.latitude;
  reading.mapLongitude = ground.longitude;
  reading.mapLatitude = ground.latitude;
}

}  // namespace zelvane
