/*
 * Turns one arranged table of a survey session into a flat list of readings, each with a place in
 * metres, a value and its source in the log. The work has two stages: SnapshotOfTable copies what
 * is needed out of the session, and ReadingsOfSnapshot then works from that copy alone. The second
 * stage places the readings first, by UTM projection or in the encoder frame, then fits the values
 * to the places and finds sensors and rows. Its order matters, because each step reads what an
 * earlier one filled.
 */
#include "shell/window/map/MapReadings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "geo/Projection.h"
#include "geo/TiledProjection.h"
#include "geo/UtmZone.h"
#include "mapping/CoverageMap.h"
#include "mapping/GridOptions.h"
#include "positioning/LevelledReading.h"
#include "render/ParallelJobs.h"
#include "survey/NumberParsing.h"

namespace zelvane {
namespace {

// Origins are whole kilometres, so offsets read as plain distances in a debugger.
double RoundOrigin(double metres) {
  // Floors towards minus infinity, so 6173456.7 gives 6173000 and -250 gives -1000. A non-finite
  // coordinate gives 0, since a NaN origin would turn every offset taken from it into NaN.
  return std::isfinite(metres) ? std::floor(metres / 1000) * 1000 : 0;
}

// Sensor and log row of every reading, from the complete sensors of each sample.
void AssignSensorsAndRows(const TableSnapshot& snapshot, MapReadings& readings) {
  // Replays the order in which the arrangement placed the readings: sample by sample, and by
  // rising sensor number within a sample. If the first two masks are 0b101 and 0b010, readings 0
  // and 1 are sensors 0 and 2 of row 3, and reading 2 is sensor 1 of row 4.
  const std::size_t n = snapshot.values.size();
  readings.sensor.resize(n);
  readings.row.resize(n);
  std::size_t i = 0;
  for (std::size_t s = 0; s < snapshot.completeSensors.size() && i < n; ++s) {
    const std::uint16_t mask = snapshot.completeSensors[s];
    for (int k = 0; k < kSensorCount && i < n; ++k) {
      if ((mask & (1u << k)) == 0) continue;
      readings.sensor[i] = static_cast<std::uint8_t>(k);
      readings.row[i] = static_cast<std::int32_t>(s + 3);
      ++i;
    }
  }
  // Tables and log disagree only when the log changed after the arrangement; the rest are
  // shown without a source.
  for (; i < n; ++i) {
    readings.sensor[i] = kUnknownSensor;
    readings.row[i] = -1;
  }
  // The encoder tables know their sensors themselves.
  if (snapshot.mode == ArrangeMode::Enc)
    for (std::size_t j = 0; j < n && j < snapshot.encoderSensor.size(); ++j)
      readings.sensor[j] = snapshot.encoderSensor[j];
}

// The readings placed from cells that all read "0".
void FindUnrepaired(const TableSnapshot& snapshot, MapReadings& readings) {
  // Needs the sensors and rows from AssignSensorsAndRows, and turns each pair back into a sample
  // and a bit of its mask. Indices are pushed in rising order, which keeps the list sorted.
  readings.unrepaired.clear();
  for (std::size_t i = 0; i < readings.Size(); ++i) {
    const std::int32_t row = readings.row[i];
    const std::uint8_t sensor = readings.sensor[i];
    // Leaves out readings without a source. Row -1 would give a negative sample, and
    // kUnknownSensor (255) is far too large a shift for the mask.
    if (row < 3 || sensor >= kSensorCount) continue;
    const auto sample = static_cast<std::size_t>(row - 3);
    if (sample < snapshot.unrepairedSensors.size() &&
        (snapshot.unrepairedSensors[sample] & (1u << sensor)) != 0)
      readings.unrepaired.push_back(i);
  }
}

// Projects the whole table through one UTM zone, chosen from the extent of all positions, so every
// reading lies in the same plane even where a track crosses a zone border.
void ProjectGpsPositions(const TableSnapshot& snapshot, MapReadings& readings) {
  const std::size_t n = snapshot.longitude.size();
  readings.frame = MapFrame::GpsProjected;
  if (n == 0) return;
  // Starts from the first reading rather than from zeros, which would stretch the extent to
  // longitude and latitude 0.
  LonLatExtent extent{snapshot.longitude[0], snapshot.longitude[0], snapshot.latitude[0],
                      snapshot.latitude[0]};
  for (std::size_t i = 1; i < n; ++i) {
    extent.westLon = std::min(extent.westLon, snapshot.longitude[i]);
    extent.eastLon = std::max(extent.eastLon, snapshot.longitude[i]);
    extent.southLat = std::min(extent.southLat, snapshot.latitude[i]);
    extent.northLat = std::max(extent.northLat, snapshot.latitude[i]);
  }
  const UtmZoneChoice zone = ChooseUtmZone(extent);
  TiledProjection projection{Projection(zone.zone.Epsg())};
  readings.frameName = QString::fromStdString(projection.Exact().Name());
  // The origin has to be known before the jobs start, because both halves subtract it.
  const EastNorth first = projection.Forward({snapshot.longitude[0], snapshot.latitude[0]});
  readings.originXM = RoundOrigin(first.east);
  readings.originYM = RoundOrigin(first.north);
  readings.x.resize(n);
  readings.y.resize(n);
  // Halves on both cores, the second through a projection of its own (PROJ's contexts are
  // one per thread); a tile is fitted alike by either.
  RunJobs(2, JobThreads(), [&](std::size_t half) {
    std::optional<TiledProjection> own;
    if (half == 1) own.emplace(projection.Exact().Clone());
    TiledProjection& through = half == 0 ? projection : *own;
    // With n = 5 the first half takes readings 0 and 1 and the second 2 to 4. The ranges never
    // overlap, so both jobs write into x and y without a lock.
    const std::size_t end = n * (half + 1) / 2;
    for (std::size_t i = n * half / 2; i < end; ++i) {
      const EastNorth at = through.Forward({snapshot.longitude[i], snapshot.latitude[i]});
      // The origin is subtracted in double and only the small remainder is narrowed. Near
      // 6,200,000 m a float can step only by 0.5 m.
      readings.x[i] = static_cast<float>(at.east - readings.originXM);
      readings.y[i] = static_cast<float>(at.north - readings.originYM);
    }
  });
}

// Across the track a reading lies at its sensor's fixed x, and along it at the y that the frame
// gives for its encoder count and sensor. encoderSensor must hold an entry for each count, and
// each entry is used directly as an index into sensorX.
void PlaceInEncoderFrame(const TableSnapshot& snapshot, MapReadings& readings) {
  const std::size_t n = snapshot.encoderCount.size();
  readings.frame = MapFrame::Encoder;
  std::array<double, kSensorCount> sensorX{};
  // An x text that is not a number becomes NaN, so that sensor's readings get no false place at 0.
  for (int k = 0; k < kSensorCount; ++k)
    sensorX[k] =
        TryParseNumber(snapshot.frame.xText[k]).value_or(std::numeric_limits<double>::quiet_NaN());
  readings.x.resize(n);
  readings.y.resize(n);
  // Leaves before element 0 is read for the origin.
  if (n == 0) return;
  const int firstSensor = snapshot.encoderSensor[0];
  readings.originXM = RoundOrigin(sensorX[firstSensor]);
  readings.originYM =
      RoundOrigin(static_cast<double>(snapshot.frame.Y(snapshot.encoderCount[0], firstSensor)));
  for (std::size_t i = 0; i < n; ++i) {
    const int k = snapshot.encoderSensor[i];
    readings.x[i] = static_cast<float>(sensorX[k] - readings.originXM);
    readings.y[i] = static_cast<float>(
        static_cast<double>(snapshot.frame.Y(snapshot.encoderCount[i], k)) - readings.originYM);
  }
}

}  // namespace

QString MapReadings::FileOf(std::size_t i) const {
  if (files.isEmpty()) return {};
  // Finds the first file that starts after reading i; the one before it holds the reading. With
  // starts 0, 100 and 250, reading 100 gives index 2 - 1 = 1. The starts must be ascending. When a
  // file without readings shares its start with the next one, the later file is chosen.
  const auto next = std::upper_bound(fileStarts.begin(), fileStarts.end(), i);
  const auto index = static_cast<qsizetype>(next - fileStarts.begin()) - 1;
  // The lower bound of 0 covers the case where no start is at or below i.
  return files.value(std::max<qsizetype>(index, 0));
}

// Reads the session directly, so it has to run where the tables cannot change during the copy.
// ReadingsOfSnapshot needs no session afterwards and can run on another thread.
TableSnapshot SnapshotOfTable(const SurveySession& session, ArrangeMode mode, int component) {
  TableSnapshot snapshot;
  snapshot.variant = session.variant;
  snapshot.mode = mode;
  snapshot.component = component;
  snapshot.logName = QString::fromStdString(session.currentLogName);
  const PointTableSet& tables = session.Tables(mode);
  const SurveyTable& table = session.table;
  const int last = table.RowCount() - 1;
  // Data rows run from 3 to last: 10 rows give last = 9 and 7 samples. A log with fewer than four
  // rows has none.
  const std::size_t samples = last >= 3 ? static_cast<std::size_t>(last - 2) : 0;
  // Sized before the jobs start, so each job writes its own elements and nothing is reallocated
  // under another.
  snapshot.completeSensors.resize(samples);
  snapshot.unrepairedSensors.resize(samples);

  // The window waits for the copy, so it is shared out over the cores: the point tables in
  // one job, the complete sensors of a part of the log's rows in each other.
  constexpr std::size_t kRowParts = 4;
  const auto copyTables = [&] {
    const auto copy = [](auto span, auto& into) { into.assign(span.begin(), span.end()); };
    if (mode == ArrangeMode::Gps) {
      copy(tables.Longitudes(), snapshot.longitude);
      copy(tables.Latitudes(), snapshot.latitude);
    } else {
      copy(tables.EncoderCounts(), snapshot.encoderCount);
      copy(tables.EncoderSensors(), snapshot.encoderSensor);
      snapshot.frame = tables.Frame();
    }
    if (component >= 0 && component < tables.TableCount())
      copy(tables.Values(component), snapshot.values);
  };
  const auto markCompleteSensors = [&](std::size_t part) {
    // With 10 samples the parts end at 2, 5, 7 and 10, so they meet without gaps or overlaps.
    const std::size_t end = samples * (part + 1) / kRowParts;
    for (std::size_t sample = samples * part / kRowParts; sample < end; ++sample) {
      const int r = static_cast<int>(sample) + 3;
      std::uint16_t mask = 0, zeros = 0;
      for (int k = 0; k < kSensorCount; ++k) {
        // An incomplete sensor gets neither bit, which makes the zeros mask a subset of the
        // complete mask.
        if (!ReadingComplete(table, session.variant, k, r)) continue;
        mask |= static_cast<std::uint16_t>(1u << k);
        bool allZero = true;
        // Stops at the first component that is not exactly the text "0"; a single other cell is
        // enough to clear the mark.
        for (int c = 0; c < ComponentCount(session.variant) && allZero; ++c)
          allZero = table.Cell(ReadingColumn(session.variant, k, c), r) == "0";
        if (allZero) zeros |= static_cast<std::uint16_t>(1u << k);
      }
      snapshot.completeSensors[sample] = mask;
      snapshot.unrepairedSensors[sample] = zeros;
    }
  };
  // Job 0 copies the point tables, and jobs 1 to 4 take row parts 0 to 3.
  RunJobs(1 + kRowParts, JobThreads(), [&](std::size_t job) {
    if (job == 0) {
      copyTables();
    } else {
      markCompleteSensors(job - 1);
    }
  });
  for (int k = 0; k < kSensorCount; ++k) snapshot.lateralOffsetsM[k] = session.header.Offsets[k].x;
  return snapshot;
}

QString QuantityOf(const QString& caption) { return caption.section(QLatin1Char(','), 0, 0); }

// Takes everything after the first comma, so a caption without one has no units.
QString UnitsOf(const QString& caption) { return caption.section(QLatin1Char(','), 1); }

MapReadings ReadingsOfSnapshot(const TableSnapshot& snapshot) {
  MapReadings readings;
  readings.title = snapshot.logName;
  const QString caption =
      QString::fromStdString(std::string(QuantityCaption(snapshot.variant, snapshot.component)));
  readings.quantity = QuantityOf(caption);
  readings.units = UnitsOf(caption);
  readings.cellM = DefaultCellSize(snapshot.lateralOffsetsM);
  readings.coverageTolM = MedianLateralSpacing(snapshot.lateralOffsetsM);
  readings.swathM = SwathWidth(snapshot.lateralOffsetsM);
  if (snapshot.mode == ArrangeMode::Gps) {
    ProjectGpsPositions(snapshot, readings);
  } else {
    PlaceInEncoderFrame(snapshot, readings);
  }
  readings.value = snapshot.values;
  // Fits the values to the number of places, since Size() counts values while XM and YM index the
  // places.
  readings.value.resize(readings.x.size());
  AssignSensorsAndRows(snapshot, readings);
  // Comes last because it reads the sensors and rows filled just above.
  FindUnrepaired(snapshot, readings);
  return readings;
}

}  // namespace zelvane
