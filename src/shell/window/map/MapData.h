#pragma once
// Everything a map window draws for one table, built once off the window's thread: the
// readings, their grid, the index for the hover, the sensor tracks and the profiles.

#include <QPolygonF>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "mapping/Grid.h"
#include "render/MapStyle.h"
#include "shell/window/map/MapReadings.h"
#include "shell/window/map/ProfileSeries.h"
#include "shell/window/map/ReadingIndex.h"

namespace zelvane {

// Cells of a window's grid at most: drawing a view then stays well inside the time of a
// frame, and the grid grows its cell on a long line as the converter's does.
constexpr std::uint64_t kWindowGridCellBudget = 4'000'000;
// Vertices per sensor track at most.
constexpr std::size_t kTrackVertices = 4000;

struct MapData {
  MapReadings readings;
  Grid grid;
  ReadingIndex index;
  std::vector<QPolygonF> tracks;    // metres of the grid's frame, one or more per sensor
  std::vector<QPointF> unrepaired;  // metres of the grid's frame: readings the repair left "0"
  // The gaps of the coverage check of the readings (each its rings), metres of the grid's frame.
  std::vector<std::vector<QPolygonF>> coverageGaps;
  SensorProfiles profiles;
  // Diverging when the robust range holds both signs (levelled data), else viridis.
  MapPalette defaultPalette = MapPalette::Sequential;
  QStringList notes;  // grown cell, skipped lines: shown in the status bar
};

// Takes the readings over. `cellBudget` bounds the grid's cells.
std::shared_ptr<const MapData> BuildMapData(MapReadings readings, QStringList notes = {},
                                            std::uint64_t cellBudget = kWindowGridCellBudget);

// The coverage check of the readings (without the unrepaired ones): its gaps into `gaps` and
// the line the status bar shows ("coverage: GPS 97.4 % (2 gaps, widest 3.3 m)").
QString CoverageOf(const MapReadings& readings, std::vector<std::vector<QPolygonF>>& gaps);

// The sensor spacing's cell, grown by a whole factor when the readings' extent would need more
// than `cellBudget` cells: a fine grid over a long line is never accumulated only to be
// coarsened.
double WindowCellSize(const MapReadings& readings, std::uint64_t cellBudget);

// Polylines along each sensor's readings in order, at most `verticesPerSensor` vertices each,
// broken where consecutive vertices lie further apart than `breakM` (a turn between profiles,
// a jump between logs).
std::vector<QPolygonF> SensorTracks(const MapReadings& readings, std::size_t verticesPerSensor,
                                    double breakM);

}  // namespace zelvane
