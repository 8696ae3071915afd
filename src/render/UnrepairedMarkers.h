#pragma once
// Where a map's unrepaired readings lie (gaps the loading repair could not mend, placed as 0 or
// left out): a small black x on top of the cells for each, and a key with their count under the
// colour bar, in the row of the scale bar.

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

#include "render/MapLayout.h"
#include "render/ViewTransform.h"

namespace zelvane {

// Pure black: the inks of the frame and the texts are dark grey, so a marker tells apart.
inline const QColor kUnrepairedInk(0, 0, 0);

// Half the width of a marker, pixels.
double UnrepairedMarkerHalfPx(const MapLayout& layout);

// The markers of `places` (metres of the grid's frame), clipped to the map's frame.
void DrawUnrepairedMarkers(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                           const std::vector<QPointF>& places);

// Where the key "x  N unrepaired readings" goes: under the "no data" key, in the scale bar's
// row (or under the panel, when the panel reaches lower); moved left, no farther than
// clearOfPx, when the text would pass the picture's right edge.
struct UnrepairedKeyPlace {
  QPointF cross;    // the marker's centre
  QRectF textRect;  // the text starts at its left, centred on its height
  QString text;     // the whole text
  QString shown;    // what fits: the text, elided only where even the move leaves no room
};
UnrepairedKeyPlace PlaceUnrepairedKey(const MapLayout& layout, std::size_t count, double clearOfPx);

// The key of PlaceUnrepairedKey, for `count` readings (none: nothing).
void DrawUnrepairedKey(QPainter& painter, const MapLayout& layout, std::size_t count,
                       double clearOfPx);

}  // namespace zelvane
