#pragma once
// What a map says besides its cells: the titles, the units, the frame of the coordinates, the
// palette and the tracks drawn on top.

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <vector>

namespace zelvane {

enum class MapFrame {
  // Projected GPS positions (UTM or another projected CRS): X east, Y north, a north arrow.
  GpsProjected,
  // The encoder frame: X across the profiles, Y along them; its Y need not point north.
  Encoder,
};

enum class MapPalette {
  Sequential,  // viridis over the 2-98 % range: raw fields
  Diverging,   // blue-white-red, white at 0: levelled data, whose sign matters
};

struct MapStyle {
  QString title;      // the log or combined name, e.g. "line_03.csv" or "survey"
  QString quantity;   // the table's quantity, e.g. "Hz" or "grad(H)"
  QString units;      // "nT" or "nT/m"
  QString frameName;  // optional, e.g. "WGS 84 / UTM zone 37N"; shown under the title
  // Which GPS placement gave the positions ("true positions"); shown after the frame.
  QString placement;
  MapFrame frame = MapFrame::GpsProjected;
  MapPalette palette = MapPalette::Sequential;
  // Cells without data; opaque light grey on pictures, transparent lets a background show.
  QColor noDataColour = QColor(0xDA, 0xDA, 0xDA);
  // Thin polylines over the cells (sensor tracks), in metres of the grid's frame.
  std::vector<QPolygonF> tracks;
  // Places of unrepaired readings (gaps the loading repair could not mend), metres of the
  // grid's frame: a black x each over the cells, and a key with their count.
  std::vector<QPointF> unrepaired;
  // Gaps of the coverage check (ground the survey left out), metres of the grid's frame: each
  // its rings, the outer one first, then its holes; hatched over the cells and outlined.
  std::vector<std::vector<QPolygonF>> coverageGaps;
  // The dig list's targets, metres of the grid's frame: a ring and its number each.
  struct Target {
    QPointF place;
    int number = 0;
  };
  std::vector<Target> targets;
};

}  // namespace zelvane
