#pragma once
// Where a map's unrepaired readings lie (gaps the loading repair could not mend, placed as 0 or
// left out): a small black x on top of the cells for each, and a key with their count under the
// colour bar, in the row of the scale bar.

#include <QPainter>
#include <QPointF>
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

// "x  N unrepaired readings" under the "no data" key, in the scale bar's row.
void DrawUnrepairedKey(QPainter& painter, const MapLayout& layout, std::size_t count);

}  // namespace zelvane
