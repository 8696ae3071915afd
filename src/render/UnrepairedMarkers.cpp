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

UnrepairedKeyPlace PlaceUnrepairedKey(const MapLayout& layout, std::size_t count,
                                      double clearOfPx) {
  UnrepairedKeyPlace key;
  key.text = GroupedCount(count) + (count == 1 ? QStringLiteral(" unrepaired reading")
                                               : QStringLiteral(" unrepaired readings"));
  const QFontMetricsF metrics(layout.fonts.label);
  const double b = layout.fonts.basePx;
  // Below the "no data" key, in the row of the scale bar: the column of the colour bar is free
  // there, whatever the shape of the map (a map lower than the panel puts the row under the
  // panel). The key keeps clear of the scale bar, whose label may reach into that column under
  // a narrow map, and a wide map leaves the column narrow at the picture's edge: the key then
  // moves left into the row rather than cutting its text short.
  const double rowTop = std::max(layout.scaleBarOrigin.y(), layout.noDataKey.bottom() + 0.5 * b);
  const double middle = std::floor(rowTop + metrics.height() / 2) + 0.5;
  const double textW = metrics.horizontalAdvance(key.text);
  const double textAfterKey = layout.noDataKey.width() + 1 + 0.45 * b;  // key's left to text's
  const double leftmost = std::ceil(clearOfPx + 1.5 * b);
  const double rightmost = std::floor(layout.sizePx.width() - b - textW - textAfterKey);
  const double keyLeft = std::max(leftmost, std::min(layout.noDataKey.left(), rightmost));
  const double shift = layout.noDataKey.left() - keyLeft;  // leftwards
  const double textLeft = keyLeft + textAfterKey;
  key.cross = QPointF(std::floor(layout.noDataKey.center().x() - shift) + 0.5, middle);
  key.textRect = QRectF(textLeft, middle - b, layout.sizePx.width() - textLeft, 2 * b);
  key.shown = metrics.elidedText(key.text, Qt::ElideRight, key.textRect.width());
  return key;
}

void DrawUnrepairedKey(QPainter& painter, const MapLayout& layout, std::size_t count,
                       double clearOfPx) {
  if (count == 0) return;
  const UnrepairedKeyPlace key = PlaceUnrepairedKey(layout, count, clearOfPx);
  painter.save();
  painter.setFont(layout.fonts.label);
  painter.setPen(kInk);
  painter.drawText(key.textRect, Qt::AlignLeft | Qt::AlignVCenter, key.shown);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(MarkerPen(layout));
  DrawCross(painter, key.cross, UnrepairedMarkerHalfPx(layout));
  painter.restore();
}

}  // namespace zelvane
