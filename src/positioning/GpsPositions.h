#pragma once
// The positions a GPS placement gives each reading: the point-table position and the map
// position (every other output), each by the specified placement or metre-true as the
// geolocation choice says. Only the placements a choice needs are worked out.

#include <vector>

#include "positioning/PlacedReading.h"
#include "positioning/SensorGeolocation.h"
#include "positioning/TrueGeolocation.h"
#include "survey/LogHeader.h"
#include "survey/SurveyTable.h"

namespace zelvane {

class GpsPositions {
 public:
  GpsPositions(const LogHeader& header, const GeolocationOptions& options);

  bool NeedsSpecified() const { return choice_ != GeolocationChoice::True; }
  bool NeedsTrue() const { return choice_ != GeolocationChoice::Legacy; }

  // The specified heading from the first data row to the last (AVERAGE THE HEADING, and the
  // heading a log's last row keeps); 0 when the specified placement is not needed. Reads both
  // rows' coordinates, and so stops the placement where one does not parse, as specified.
  double SpecifiedHeadingOfLog(const SurveyTable& table) const;

  // Metre-true headings of a track read from the table (unsigned degrees, the header's signs
  // applied here): every sample of `lat` and `lon` up to `count`. Empty when not needed.
  std::vector<double> TrueHeadings(const std::vector<double>& lat, const std::vector<double>& lon,
                                   int count, bool averageHeading) const;

  // The same for the track of a table's data rows, read up to its first coordinate that does
  // not parse.
  std::vector<double> TrueHeadingsOfTable(const SurveyTable& table, bool averageHeading) const;

  // The sample placed next: its table row, the antenna's latitude and longitude (unsigned
  // degrees), the specified heading and the metre-true one (each read only when needed).
  void SetSample(int row, double latitude, double longitude, double specifiedHeading,
                 double trueHeading);

  // Sets the reading's table and map positions. Throws InvalidOperation where the placement
  // the tables follow has no finite result.
  void Place(int sensor, PlacedReading& reading) const;

 private:
  GeolocationChoice choice_;
  double headingWindow_;
  int latitudeSign_, longitudeSign_;
  SensorGeolocation specified_;
  TrueSensorPlacement true_;
  int row_ = 0;
};

}  // namespace zelvane
