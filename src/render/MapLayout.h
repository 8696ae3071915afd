#pragma once
// Where the parts of a map go in a picture of a given size: the title above, the map in a
// frame with ticks to the left and below, a panel to the right (north arrow, units, colour bar,
// the "no data" key) and the scale bar under the axis title. White margins all round.

#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>

#include "render/MapFonts.h"
#include "render/MapGeometry.h"

namespace zelvane {

struct MapLayoutRequest {
  QSize sizePx;
  MapFonts fonts;
  int colourLabelWidthPx = 0;  // the widest tick label of the colour bar
  QString units;               // written above the colour bar
  // A picture: the frame hugs this extent, square metres kept square, and the whole map is
  // centred. Without it (the window's view, or no grid at all) the frame takes all the room.
  std::optional<MetresRect> fitExtent;
};

struct MapLayout {
  QSize sizePx;
  MapFonts fonts;
  QRectF title;
  QRectF subtitle;
  QRectF plotArea;    // the room for the map
  QRectF frame;       // the map itself, inside plotArea
  QRectF northArrow;  // its room; drawn only for a projected GPS frame
  QRectF unitsLabel;
  QRectF colourBar;          // the bar, without the end triangles
  double endTrianglePx = 0;  // height of the triangles above and below the bar
  QRectF noDataKey;          // the swatch of the "no data" colour
  QPointF scaleBarOrigin;    // top-left of the scale bar's label row
  double tickPx = 0;         // length of a tick mark
};

MapLayout LayOutMap(const MapLayoutRequest& request);

}  // namespace zelvane
