#pragma once
// The dig list on a map: a ringed point at each target with its number beside it, clipped to
// the map's frame.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <vector>

#include "render/MapLayout.h"
#include "render/MapStyle.h"
#include "render/ViewTransform.h"

namespace zelvane {

inline const QColor kTargetInk(0xD0, 0x00, 0x60);

void DrawTargetMarkers(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                       const std::vector<MapStyle::Target>& targets);

}  // namespace zelvane
