#include "render/UnrepairedMarkers.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "render/MapDecorations.h"
#include "render/RoundNumbers.h"

namespace zelvane {

namespace {

void DrawCross(QPainter& painter, QPointF centre, double half) {
  painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
  painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}

QPen MarkerPen(const MapLayout& layout) {
  return QPen(kUnrepairedInk, std::max(2.0, layout.fonts.basePx / 7.0), Qt::SolidLine,
              Qt::SquareCap);
}

}  // namespace

double UnrepairedMarkerHalfPx(const MapLayout& layout) {
  return std::max(3.0, std::round(layout.fonts.basePx * 0.3));
}

void DrawUnrepairedMarkers(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                           const std::vector<QPointF>& places) {
  if (places.empty()) return;
  painter.save();
  painter.setClipRect(layout.frame);
  // Crisp crosses: the centre pixel of each is the marker's own colour.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MarkerPen(layout));
  const double half = UnrepairedMarkerHalfPx(layout);
  const QRectF shown = layout.frame.adjusted(-half, -half, half, half);
  for (const QPointF& place : places) {
    const QPointF pixel = view.ToPixel(place);
    if (!shown.contains(pixel)) continue;
    DrawCross(painter, QPointF(std::floor(pixel.x()) + 0.5, std::floor(pixel.y()) + 0.5), half);
  }
  painter.restore();
}

void DrawUnrepairedKey(QPainter& painter, const MapLayout& layout, std::size_t count) {
  if (count == 0) return;
  painter.save();
  painter.setFont(layout.fonts.label);
  const QString text = GroupedCount(count) + (count == 1 ? QStringLiteral(" unrepaired reading")
                                                         : QStringLiteral(" unrepaired readings"));
  const QFontMetricsF metrics(layout.fonts.label);
  const double b = layout.fonts.basePx;
  // Below the "no data" key, in the row of the scale bar: the column of the colour bar is free
  // there, whatever the shape of the map.
  const double middle = std::floor(layout.scaleBarOrigin.y() + metrics.height() / 2) + 0.5;
  const double textLeft = layout.noDataKey.right() + 1 + 0.45 * b;
  painter.setPen(kInk);
  painter.drawText(QRectF(textLeft, middle - b, layout.sizePx.width() - textLeft, 2 * b),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, layout.sizePx.width() - textLeft));
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MarkerPen(layout));
  DrawCross(painter, QPointF(std::floor(layout.noDataKey.center().x()) + 0.5, middle),
            UnrepairedMarkerHalfPx(layout));
  painter.restore();
}

}  // namespace zelvane
