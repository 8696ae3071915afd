/*
 * Markers are placed through the view but sized from the layout's font, so zooming the view moves
 * them without enlarging them. Each target is finished before the next, so a later marker covers
 * an earlier one where they overlap. The painter's state is saved and restored around the drawing.
 */
#include "render/TargetMarkers.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace zelvane {

void DrawTargetMarkers(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                       const std::vector<MapStyle::Target>& targets) {
  if (targets.empty()) return;
  painter.save();
  painter.setClipRect(layout.frame);
  painter.setRenderHint(QPainter::Antialiasing, true);
  const double radius = std::max(4.0, std::round(layout.fonts.basePx * 0.4));
  const QFontMetricsF metrics(layout.fonts.label);
  painter.setFont(layout.fonts.label);
  for (const MapStyle::Target& target : targets) {
    const QPointF pixel = view.ToPixel(target.place);
    // A white halo under the ink keeps ring and number readable over any colour.
    for (const auto& [colour, width] :
         {std::pair{QColor(Qt::white), radius / 1.5}, std::pair{kTargetInk, radius / 3.5}}) {
      painter.setPen(QPen(colour, width));
      painter.setBrush(Qt::NoBrush);
      painter.drawEllipse(pixel, radius, radius);
    }
    const QString number = QString::number(target.number);
    const QPointF at = pixel + QPointF(radius * 1.2, -radius * 1.2);
    QPainterPath text;
    text.addText(at, layout.fonts.label, number);
    // The stroke straddles the glyph outlines, so the fill must come second to cover its inner
    // half.
    painter.strokePath(text, QPen(Qt::white, radius / 2.0));
    painter.fillPath(text, kTargetInk);
  }
  painter.restore();
}

}  // namespace zelvane
