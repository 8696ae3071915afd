/*
 * Turns the readings of one table into what a map window draws. BuildMapData runs four jobs over
 * the same readings: the grid with its index and palette, the sensor tracks, the profiles, and the
 * coverage check. Each job writes its own results, so they need no lock; notes are joined and the
 * readings moved into the result only after the jobs are done.
 */
#include "shell/window/map/MapData.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mapping/ColourScale.h"
#include "mapping/CoverageMap.h"
#include "mapping/FinishGrid.h"
#include "mapping/SurveyGrid.h"
#include "render/ParallelJobs.h"

namespace zelvane {

std::vector<QPolygonF> SensorTracks(const MapReadings& readings, std::size_t verticesPerSensor,
                                    double breakM) {
  std::array<std::size_t, kSensorCount> counts{};
  // Sensor numbers outside the range are left out here and in the main loop, so the counts match
  // what that loop sees.
  for (std::uint8_t s : readings.sensor)
    if (s < kSensorCount) ++counts[s];
  std::array<std::size_t, kSensorCount> stride{};
  // Rounds up: 10000 readings at 4000 vertices give a stride of 3. The lower bound of 1 keeps the
  // modulo below valid for a sensor without readings.
  for (int k = 0; k < kSensorCount; ++k)
    stride[k] = std::max<std::size_t>(
        1, (counts[k] + verticesPerSensor - 1) / std::max<std::size_t>(verticesPerSensor, 1));
  std::array<QPolygonF, kSensorCount> open;
  std::array<std::size_t, kSensorCount> seen{};
  std::vector<QPolygonF> tracks;
  // Drops a track of a single point, which draws no line, and leaves the slot empty for the next
  // one.
  const auto close = [&tracks](QPolygonF& track) {
    if (track.size() >= 2) tracks.push_back(std::move(track));
    track = QPolygonF();
  };
  for (std::size_t i = 0; i < readings.Size(); ++i) {
    const int k = readings.sensor[i];
    if (k >= kSensorCount) continue;
    // The last reading is kept even when the stride would skip it, so that a track reaches the end
    // of its sensor's readings.
    const bool last = ++seen[k] == counts[k];
    if ((seen[k] - 1) % stride[k] != 0 && !last) continue;
    const QPointF point(readings.XM(i), readings.YM(i));
    QPolygonF& track = open[k];
    // A gap wider than the stride's worth of readings can explain breaks the line.
    if (!track.isEmpty()) {
      const QPointF step = point - track.back();
      // The limit grows with the stride, because kept vertices lie that many readings apart: 5 m
      // at a stride of 3 allows 15 m.
      if (std::hypot(step.x(), step.y()) > breakM * static_cast<double>(stride[k])) close(track);
    }
    track << point;
  }
  // The tracks still open are closed here, so the result is ordered by when a track ended and not
  // by sensor.
  for (QPolygonF& track : open) close(track);
  return tracks;
}

QString CoverageOf(const MapReadings& readings, std::vector<std::vector<QPolygonF>>& gaps) {
  CoverageSettings settings;
  // The tolerance must be set; BuildMapData checks this before it calls.
  settings.toleranceM = *readings.coverageTolM;
  settings.outlineRadiusM =
      kOutlineSwathWidths * std::max(readings.swathM, 4 * settings.toleranceM);
  CoverageMap map(settings);
  std::size_t next = 0;  // the unrepaired readings, in order, cover nothing
  for (std::size_t i = 0; i < readings.Size(); ++i) {
    // Relies on `unrepaired` being in ascending order: one cursor walks along with the readings,
    // and an index out of order would hold it back and let the later ones count as covered.
    if (next < readings.unrepaired.size() && readings.unrepaired[next] == i) {
      ++next;
      continue;
    }
    map.Add(readings.XM(i), readings.YM(i));
  }
  const CoverageResult result = map.Compute();
  gaps.clear();
  for (const CoverageGap& gap : result.gaps) {
    std::vector<QPolygonF> rings;
    for (const CoverageRing& ring : gap.rings) {
      QPolygonF polygon;
      for (const MetricPoint& point : ring) polygon << QPointF(point.xM, point.yM);
      rings.push_back(std::move(polygon));
    }
    gaps.push_back(std::move(rings));
  }
  const bool gps = readings.frame == MapFrame::GpsProjected;
  // The summary takes the GPS result first and the encoder result second; the frame decides which
  // one is given and the other stays null.
  return QString::fromStdString(
      CoverageSummaryText(gps ? &result : nullptr, gps ? nullptr : &result));
}

double WindowCellSize(const MapReadings& readings, std::uint64_t cellBudget) {
  // Without readings there is no extent to measure, and the negated test also catches a cell size
  // that is not a number.
  if (readings.Size() == 0 || !(readings.cellM > 0)) return readings.cellM;
  const auto [west, east] = std::minmax_element(readings.x.begin(), readings.x.end());
  const auto [south, north] = std::minmax_element(readings.y.begin(), readings.y.end());
  // Cells the extent spans, with one to spare each way for where the cell edges fall.
  const double columns = (*east - *west) / readings.cellM + 2;
  const double rows = (*north - *south) / readings.cellM + 2;
  // The root spreads the excess over both directions. With cells of 0.1 m, 1000 m by 100 m spans
  // 10002 * 1002 cells, about 2.5 times a budget of 4 million; the root 1.58 rounds up to 2, so
  // the cell becomes 0.2 m.
  const double factor = std::ceil(std::sqrt(columns * rows / static_cast<double>(cellBudget)));
  // A budget of zero makes the factor infinite, and the cell is then left as it is.
  return factor > 1 && std::isfinite(factor) ? readings.cellM * factor : readings.cellM;
}

std::shared_ptr<const MapData> BuildMapData(MapReadings readings, QStringList notes,
                                            std::uint64_t cellBudget) {
  auto data = std::make_shared<MapData>();
  data->notes = std::move(notes);
  // The grid (with its index and colour range), the tracks and the profiles read the same
  // readings and nothing of each other: they are built side by side.
  QString coverage;
  // The lambda holds references to locals, so the code below relies on RunJobs returning only when
  // the four jobs have ended.
  RunJobs(4, JobThreads(), [&](std::size_t job) {
    if (job == 0) {
      GridSettings settings;
      settings.cellM = WindowCellSize(readings, cellBudget);
      SurveyGrid accumulated(settings);
      for (std::size_t i = 0; i < readings.Size(); ++i)
        accumulated.Add(readings.XM(i), readings.YM(i), readings.value[i]);
      // The steps of this job depend on each other: the index and the colour range both need the
      // finished grid.
      data->grid = FinishGrid(accumulated, cellBudget);
      data->index = ReadingIndex(data->grid, readings);
      const ValueRange range = RobustRange(data->grid.mean);
      // A range of -5 to 12 gives the diverging palette, 0 to 12 the sequential one.
      data->defaultPalette = range.hasData && range.low < 0 && range.high > 0
                                 ? MapPalette::Diverging
                                 : MapPalette::Sequential;
    } else if (job == 1) {
      // Sensors a few decimetres apart move a few decimetres between samples: a step of more
      // than a few metres per reading is a turn or a jump, not the track.
      data->tracks = SensorTracks(readings, kTrackVertices, std::max(5.0, 20 * readings.cellM));
    } else if (job == 2) {
      data->profiles = BuildSensorProfiles(readings);
    } else if (readings.coverageTolM && readings.Size() > 0) {
      // Goes to a local text and not straight to the notes, which keeps their order fixed: the
      // caller's, then coverage, then the grid's.
      coverage = CoverageOf(readings, data->coverageGaps);
    }
  });
  if (!coverage.isEmpty()) data->notes << coverage;
  for (const std::string& note : data->grid.notes) data->notes << QString::fromStdString(note);
  for (const std::size_t i : readings.unrepaired)
    data->unrepaired.emplace_back(readings.XM(i), readings.YM(i));
  // Must stay last: the jobs and the loop above still read `readings`, which is empty of use once
  // moved.
  data->readings = std::move(readings);
  return data;
}

}  // namespace zelvane
