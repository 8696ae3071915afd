#include "positioning/GpsPositions.h"

#include <cmath>

#include "survey/CellNumbers.h"
#include "survey/ConversionFailure.h"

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
    signedLat[i] = lat[i] * latitudeSign_;
    signedLon[i] = lon[i] * longitudeSign_;
  }
  return zelvane::TrueHeadings(signedLat, signedLon, headingWindow_, averageHeading);
}

void GpsPositions::SetSample(int row, double latitude, double longitude, double specifiedHeading,
                             double trueHeading) {
  row_ = row;
  if (NeedsSpecified()) specified_.SetSample(row, latitude, longitude, specifiedHeading);
  if (NeedsTrue())
    true_.SetSample(latitude * latitudeSign_, longitude * longitudeSign_, trueHeading);
}

void GpsPositions::Place(int sensor, PlacedReading& reading) const {
  GeoPosition specified, ground;
  if (NeedsSpecified()) specified = specified_.Place(sensor);
  if (NeedsTrue()) {
    ground = true_.Place(sensor);
    const bool onEarth = std::isfinite(ground.longitude) && std::isfinite(ground.latitude) &&
                         std::fabs(ground.latitude) <= 90;
    if (!onEarth) {
      if (choice_ == GeolocationChoice::True) throw InvalidOperation(row_);
      ground = specified;  // the maps keep the tables' position rather than none
    }
  } else {
    ground = specified;
  }
  if (!NeedsSpecified()) specified = ground;
  reading.longitude = specified.longitude;
  reading.latitude = specified.latitude;
  reading.mapLongitude = ground.longitude;
  reading.mapLatitude = ground.latitude;
}

}  // namespace zelvane
