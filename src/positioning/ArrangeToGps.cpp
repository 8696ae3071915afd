#include <vector>

#include "positioning/Arrange.h"
#include "positioning/DensifyGpsTrack.h"
#include "positioning/GpsPositions.h"
#include "positioning/LevelledReading.h"
#include "positioning/LoadedReadingQuality.h"
#include "positioning/SensorGeolocation.h"
#include "positioning/SignalLevels.h"
#include "survey/CellNumbers.h"
#include "survey/CheckedArithmetic.h"

namespace zelvane {

ArrangeOutcome ArrangeToGps(SurveyTable& table, const LogHeader& header, ConverterVariant variant,
                            const ArrangeOptions& options, PlacementConsumer& gps) {
  if (options.processing)
    return options.processing->ArrangeToGps(table, header, variant, options, gps);
  const int last = table.RowCount() - 1;
  const int dataRows = last - 2;
  ArrangeOutcome outcome;
  PlacedReading reading;
  reading.mode = ArrangeMode::Gps;
  reading.componentCount = ComponentCount(variant);
  try {
    PlacementStart start;
    start.variant = variant;
    start.mode = ArrangeMode::Gps;
    start.xCaption = table.Cell(1, 2);  // the log's longitude caption
    start.yCaption = table.Cell(0, 2);  // and its latitude caption
    start.capacity = static_cast<std::size_t>(kSensorCount) * (dataRows > 0 ? dataRows : 0);
    gps.Begin(start);
    // Which samples keep a fix of their own, read before densifying rewrites the others.
    const std::vector<bool> ownFix = SamplesWithOwnFix(table);
    DensifyGpsTrack(table);
    GpsPositions positions(header, options.geolocation);
    const double headingAll = positions.SpecifiedHeadingOfLog(table);
    // Metre-true headings are smoothed along the track: it is read ahead.
    const std::vector<double> trueHeading =
        positions.TrueHeadingsOfTable(table, options.averageHeading);
    LevelledReadings readings(table, variant, options.readings, options.reader);
    const SignalLevels levels = readings.Levels(options.levelSignals, LevelForm::Rounded);

    double heading = headingAll;
    double nextLat = 0, nextLon = 0;
    bool haveNext = false;
    for (int p = 3; p <= last; ++p) {
      double lat, lon;
      if (haveNext) {
        lat = nextLat;
        lon = nextLon;
      } else {
        lat = NumberCell(table, 0, p);
        lon = NumberCell(table, 1, p);
      }
      haveNext = false;
      if (positions.NeedsSpecified() && !options.averageHeading && p < last) {
        nextLat = NumberCell(table, 0, p + 1);
        nextLon = NumberCell(table, 1, p + 1);
        haveNext = true;
        heading = HeadingOfTravel(header.LatitudeSign, lat, lon, nextLat, nextLon, p);
      }
      positions.SetSample(p, lat, lon, heading, trueHeading.empty() ? 0.0 : trueHeading[p - 3]);
      for (int k = 0; k < kSensorCount; ++k) {
        // The position is formed (and may fail) before the reading is looked at.
        positions.Place(k, reading);
        if (!readings.Complete(k, p)) continue;
        readings.Read(k, p, levels, reading.values.data());
        reading.row = p;
        reading.sensor = k;
        reading.quality = LoadedReadingQuality(table, variant, k, p);
        if (!ownFix[static_cast<std::size_t>(p - 3)]) reading.quality |= kFixInterpolated;
        gps.Place(reading);
        ++outcome.placed;
      }
    }
  } catch (const PlacementFailure& failure) {
    // The guard ends the placement quietly; the consumers keep the readings placed before it.
    outcome.stop = StopOf(failure);
  }
  gps.Finish(outcome);
  return outcome;
}

}  // namespace zelvane
