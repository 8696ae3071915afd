/*
 * Computes where the parts of a map go, measuring text but painting nothing. Font heights and
 * multiples of the base size fix the room for the header, the axes and the side panel; what the
 * picture has left is the plot area. The frame is then fitted into it, and the panel and the scale
 * bar are placed from the frame's edges, so the frame must be settled before they are.
 */
#include "render/MapLayout.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace zelvane {
namespace {

double Whole(double px) { return std::round(px); }

}  // namespace

MapLayout LayOutMap(const MapLayoutRequest& request) {
  MapLayout layout;
  layout.sizePx = request.sizePx;
  layout.fonts = request.fonts;
  const double b = request.fonts.basePx;
  const QFontMetricsF titleMetrics(request.fonts.title), subtitleMetrics(request.fonts.subtitle),
      labelMetrics(request.fonts.label), tickMetrics(request.fonts.tick);
  const double width = request.sizePx.width(), height = request.sizePx.height();

  const double margin = Whole(1.6 * b);
  const double titleH = titleMetrics.height(), subtitleH = subtitleMetrics.height();
  const double labelH = labelMetrics.height(), tickH = tickMetrics.height();
  const double tick = Whole(0.45 * b);
  layout.tickPx = tick;

  const double headerH = Whole(titleH + 0.2 * b + subtitleH + 1.0 * b);
  // Below the frame: ticks, their labels, the axis title, then the scale bar's label and bar.
  const double toAxisTitle = tick + 0.25 * b + tickH + 0.3 * b;
  const double toScaleBar = toAxisTitle + labelH + 1.0 * b;
  const double belowFrame = Whole(toScaleBar + tickH + 0.3 * b + 0.5 * b);
  // Left of the frame: the axis title and the tick labels, both turned upright.
  const double leftOfFrame = Whole(margin + labelH + 0.3 * b + tickH + 0.25 * b + tick);

  const double barW = Whole(1.1 * b);
  const double panelGap = Whole(1.4 * b);
  // The widest content decides: the bar with its tick labels, the units, or the swatch with its
  // words, but at least two base units. Rounded up, so that no text loses a fraction of a pixel.
  const double panelW = std::ceil(
      std::max({barW + tick + 0.3 * b + request.colourLabelWidthPx,
                labelMetrics.horizontalAdvance(request.units),
                1.4 * b + labelMetrics.horizontalAdvance(QStringLiteral("no data")), 2.0 * b}));
  const double arrowSlotH = Whole(3.4 * b);
  const double triangleH = Whole(0.8 * b);
  const double keyH = b;
  // The bar at least 10 base units high: room for three or more tick labels under a low map.
  const double panelMinH = arrowSlotH + labelH + 0.3 * b + 2 * triangleH + 10 * b + 0.8 * b + keyH;
  const double rightOfFrame = panelGap + panelW + margin;

  // A picture smaller than its surroundings gets a plot area of zero size, not a negative one, and
  // the fit below is then skipped.
  layout.plotArea =
      QRectF(leftOfFrame, margin + headerH, std::max(0.0, width - leftOfFrame - rightOfFrame),
             std::max(0.0, height - margin - headerH - belowFrame - margin));
  const QRectF& area = layout.plotArea;

  double titleLeft = margin, titleTop = margin;
  if (request.fitExtent && area.width() > 0 && area.height() > 0) {
    const MetresRect& extent = *request.fitExtent;
    // The tighter direction sets the pixels per metre for both: 100 x 50 m in 600 x 400 pixels
    // gives min(6, 8) = 6 and a frame of 600 x 300.
    const double scale = std::min(area.width() / extent.WidthM(), area.height() / extent.HeightM());
    // At least a pixel each way, whatever the extent's proportions.
    const double frameW = std::clamp(extent.WidthM() * scale, 1.0, area.width());
    const double frameH = std::clamp(extent.HeightM() * scale, 1.0, area.height());
    // A low map is centred together with its taller panel; the cap at the plot area's height keeps
    // dy from going negative.
    const double contentH = std::min(std::max(frameH, panelMinH), area.height());
    const double dx = Whole((area.width() - frameW) / 2);
    const double dy = Whole((area.height() - contentH) / 2);
    layout.frame = QRectF(area.left() + dx, area.top() + dy, frameW, frameH);
    titleLeft += dx;
    titleTop += dy;
  } else {
    layout.frame = area;
  }
  layout.title = QRectF(titleLeft, titleTop, std::max(0.0, width - titleLeft - margin), titleH);
  layout.subtitle = QRectF(titleLeft, titleTop + titleH + 0.2 * b,
                           std::max(0.0, width - titleLeft - margin), subtitleH);

  const QRectF& frame = layout.frame;
  const double panelLeft = frame.right() + panelGap;
  const double panelTop = frame.top();
  // Beside a low frame the panel reaches past the frame's bottom, so that the bar and the key keep
  // their minimum room.
  const double panelBottom = std::max(frame.bottom(), panelTop + panelMinH);
  layout.northArrow = QRectF(panelLeft, panelTop, panelW, arrowSlotH);
  layout.unitsLabel = QRectF(panelLeft, panelTop + arrowSlotH, panelW, labelH);
  layout.endTrianglePx = triangleH;
  layout.noDataKey = QRectF(panelLeft, panelBottom - keyH, keyH, keyH);
  // The bar takes what lies between the units and the key once a triangle is set aside at each
  // end.
  const double barTop = Whole(layout.unitsLabel.bottom() + 0.3 * b + triangleH);
  const double barBottom = Whole(layout.noDataKey.top() - 0.8 * b - triangleH);
  layout.colourBar = QRectF(panelLeft, barTop, barW, std::max(0.0, barBottom - barTop));
  layout.scaleBarOrigin = QPointF(frame.left(), Whole(frame.bottom() + toScaleBar));
  return layout;
}

}  // namespace zelvane
