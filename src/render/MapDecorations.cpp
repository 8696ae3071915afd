/*
 * Paints what surrounds a rendered map: the frame with metre ticks and titles, the colour bar, the
 * no-data key, the north arrow and the scale bar. Places and fonts come from a MapLayout, metres
 * become pixels through a ViewTransform, and RoundNumbers.h supplies steps and number texts. Some
 * functions only measure, and the drawing shares their results: DrawColourBar takes its ticks from
 * ColourBarTicks, and DrawScaleBar is handed a ScaleBar such as ScaleBarFor returns. The drawing
 * functions restore the painter's state before they return.
 */
#include "render/MapDecorations.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "render/RoundNumbers.h"

namespace zelvane {
namespace {

// A 1-pixel line along the centres of whole pixels: crisp with antialiasing on.
double PixelCentre(double px) { return std::floor(px) + 0.5; }

QRgb ToQRgb(const Rgba& colour) { return qRgba(colour.r, colour.g, colour.b, colour.a); }

// Ticks along one frame edge: the densest round step whose labels do not touch.
struct AxisTicks {
  std::vector<double> values;
  int decimals = 0;
};

// Starts from a guess of one step per 4 * gapPx of edge, measures the labels this gives and, if
// they come too close, allows only as many steps as labels of that width fit. For a 480 px edge
// and a 12 px gap the guess is 10 steps; labels 40 px wide need 52 px each, so the next attempt
// allows floor(480 / 52) = 9. A new step can change the label widths, hence the repeated
// measuring.
AxisTicks TicksAlong(double lowM, double highM, double edgePx, double pixelsPerMetre,
                     const QFontMetricsF& metrics, double gapPx) {
  AxisTicks ticks;
  const double span = highM - lowM;
  double maxSteps = std::max(1.0, edgePx / (4 * gapPx));
  for (int attempt = 0; attempt < 6; ++attempt) {
    const double step = TickStep(span, maxSteps);
    ticks.decimals = DecimalsForStep(step);
    ticks.values = TickValues(lowM, highM, step);
    double widest = 0;
    for (double value : ticks.values)
      widest = std::max(widest, metrics.horizontalAdvance(NumberText(value, ticks.decimals)));
    if (step * pixelsPerMetre >= widest + gapPx || maxSteps <= 1) break;
    maxSteps = std::max(1.0, std::floor(edgePx / (widest + gapPx)));
  }
  return ticks;
}

// Text whose bottom edge lies at `anchor`, centred on it, turned to read upward.
void DrawUprightText(QPainter& painter, QPointF anchor, const QString& text) {
  const QFontMetricsF metrics(painter.font());
  painter.save();
  painter.translate(anchor);
  painter.rotate(-90);
  const double width = metrics.horizontalAdvance(text);
  // After the turn x runs up the page and negative y points left, so this box stands to the left
  // of the anchor, with a spare pixel at both ends of the text.
  painter.drawText(QRectF(-width / 2 - 1, -metrics.height(), width + 2, metrics.height()),
                   Qt::AlignCenter, text);
  painter.restore();
}

}  // namespace

ScaleBar ScaleBarFor(const MapLayout& layout, const ViewTransform& view) {
  ScaleBar bar;
  // A quarter of the frame, but long enough that "0" and the length's label stand apart over
  // a narrow frame (an encoder map of a long, narrow survey).
  const double longestPx = std::max(layout.frame.width() / 4, 8.0 * layout.fonts.basePx);
  // With a base size of 10 px, a frame 400 px wide allows 100 px and one 200 px wide allows 80 px,
  // not 50; at 2 px per metre that is 50 m and 40 m before rounding.
  bar.metres = RoundLengthAtMost(longestPx / view.PixelsPerMetre());
  bar.lengthPx = bar.metres * view.PixelsPerMetre();
  bar.label = LengthText(bar.metres);
  return bar;
}

ColourTicks ColourBarTicks(const ValueRange& range, double barHeightPx, const QFont& font) {
  const double labelH = QFontMetricsF(font).height();
  const double span = range.high - range.low;
  // Ticks get about 3.2 label heights apiece at first, but two steps are allowed however short the
  // bar.
  double step = TickStep(span, std::max(2.0, barHeightPx / (3.2 * labelH)));
  // A bar with one label tells no gradient (a short bar over a range that a round step
  // leaves one tick in): finer round steps while the labels still stand apart, never finer
  // than the densest step WidestColourLabelPx made room for.
  const double densest = TickStep(span, 12);
  while (step > 0 && TickValues(range.low, range.high, step).size() < 2) {
    const double finer = TickStep(span, span / (step / 2.5));  // the next round step down
    // Requiring finer < step also makes the loop end, since the step must shrink to go on. On a
    // 100 px bar with a span of 10 and labels 15 px high, a step of 2 sets ticks 20 px apart, just
    // past the 19.5 px needed; a step of 1 would be refused.
    if (!(finer < step && finer >= densest && finer / span * barHeightPx >= 1.3 * labelH)) break;
    step = finer;
  }
  return {TickValues(range.low, range.high, step), DecimalsForStep(step)};
}

int WidestColourLabelPx(const ValueRange& range, const QFont& font) {
  // The densest ticks the bar uses have the most decimals and so the widest labels.
  const double step = TickStep(range.high - range.low, 12);
  const int decimals = DecimalsForStep(step);
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (double value : TickValues(range.low, range.high, step))
    widest = std::max(widest, metrics.horizontalAdvance(NumberText(value, decimals)));
  return static_cast<int>(std::ceil(widest));
}

void DrawFrameAndAxes(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                      const QString& xTitle, const QString& yTitle) {
  // The frame is widened to whole pixels, and the axes are computed from these pixels rather than
  // from layout.frame, so that the ticks agree with the border drawn.
  const QRect pixels = layout.frame.toAlignedRect();
  if (pixels.isEmpty()) return;
  const double b = layout.fonts.basePx;
  const double tick = layout.tickPx;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kFrameInk, 1));
  painter.setBrush(Qt::NoBrush);
  // Just outside the map's pixels, so that no cell is covered.
  const QRectF border(pixels.left() - 0.5, pixels.top() - 0.5, pixels.width() + 1.0,
                      pixels.height() + 1.0);
  painter.drawRect(border);

  painter.setFont(layout.fonts.tick);
  const QFontMetricsF metrics(layout.fonts.tick);
  // The edges of the shown area in metres. Pixel y grows downward, so the bottom edge gives the
  // south; QRect's right() and bottom() name the last pixel inside, hence the + 1 to reach the
  // outer edge.
  const MetresRect shown{view.ToMetres(pixels.topLeft()).x(),
                         view.ToMetres(QPointF(pixels.left(), pixels.bottom() + 1)).y(),
                         view.ToMetres(QPointF(pixels.right() + 1, pixels.top())).x(),
                         view.ToMetres(pixels.topLeft()).y()};
  const double labelGap = 0.25 * b;
  // A tick label may reach this far past the end of its edge, no further: beyond it, labels
  // of the two axes would meet at the corner or run into the title.
  const double overhang = 0.4 * b;

  const AxisTicks xTicks =
      TicksAlong(shown.westM, shown.eastM, pixels.width(), view.PixelsPerMetre(), metrics, 1.2 * b);
  for (double value : xTicks.values) {
    const double x = PixelCentre(view.ToPixel({value, 0}).x());
    painter.setPen(QPen(kFrameInk, 1));
    painter.drawLine(QPointF(x, border.bottom()), QPointF(x, border.bottom() + tick));
    const QString text = NumberText(value, xTicks.decimals);
    const double width = metrics.horizontalAdvance(text);
    // The mark is already drawn: a tick too near the corner loses only its label.
    if (x - width / 2 < border.left() - overhang || x + width / 2 > border.right() + overhang)
      continue;
    painter.setPen(kInk);
    painter.drawText(
        QRectF(x - width / 2 - 1, border.bottom() + tick + labelGap, width + 2, metrics.height()),
        Qt::AlignCenter, text);
  }
  const AxisTicks yTicks = TicksAlong(shown.southM, shown.northM, pixels.height(),
                                      view.PixelsPerMetre(), metrics, 1.2 * b);
  for (double value : yTicks.values) {
    const double y = PixelCentre(view.ToPixel({0, value}).y());
    painter.setPen(QPen(kFrameInk, 1));
    painter.drawLine(QPointF(border.left() - tick, y), QPointF(border.left(), y));
    const QString text = NumberText(value, yTicks.decimals);
    const double width = metrics.horizontalAdvance(text);
    // The label is turned upright, so its width, not its height, extends along y.
    if (y - width / 2 < border.top() - overhang || y + width / 2 > border.bottom() + overhang)
      continue;
    painter.setPen(kInk);
    DrawUprightText(painter, QPointF(border.left() - tick - labelGap, y), text);
  }

  painter.setFont(layout.fonts.label);
  painter.setPen(kSecondaryInk);
  const QFontMetricsF labelMetrics(layout.fonts.label);
  // Stacks the title below the tick, the gap and one line of tick labels. The y title uses the
  // same sum leftward, where the height of an upright label is its extent across the page.
  const double xTitleTop = border.bottom() + tick + labelGap + metrics.height() + 0.3 * b;
  painter.drawText(QRectF(border.left(), xTitleTop, border.width(), labelMetrics.height()),
                   Qt::AlignCenter, xTitle);
  DrawUprightText(
      painter,
      QPointF(border.left() - tick - labelGap - metrics.height() - 0.3 * b, border.center().y()),
      yTitle);
  painter.restore();
}

void DrawColourBar(QPainter& painter, const MapLayout& layout, const ColourScale& scale,
                   const QString& units, bool valuesBelowScale, bool valuesAboveScale) {
  const QRect bar = layout.colourBar.toAlignedRect();
  if (bar.width() < 1 || bar.height() < 2) return;
  const ValueRange& range = scale.range;
  painter.save();

  // One colour per pixel row, the low end at the bottom.
  QImage ramp(1, bar.height(), QImage::Format_ARGB32);
  for (int j = 0; j < bar.height(); ++j) {
    // Sampled at the row's middle: in a bar 100 px high the top row gets t = 0.995 and the last
    // one 0.005.
    const double t = 1.0 - (j + 0.5) / bar.height();
    ramp.setPixel(0, j, ToQRgb(scale(range.low + t * (range.high - range.low))));
  }
  painter.drawImage(bar, ramp);

  painter.setRenderHint(QPainter::Antialiasing, true);
  const QRectF border(bar.left() - 0.5, bar.top() - 0.5, bar.width() + 1.0, bar.height() + 1.0);
  const double triangle = layout.endTrianglePx;
  const auto endTriangle = [&](double baseY, double tipY, double value) {
    const QPolygonF shape{QPointF(border.left(), baseY), QPointF(border.right(), baseY),
                          QPointF(border.center().x(), tipY)};
    const Rgba colour = scale(value);
    painter.setBrush(QColor(colour.r, colour.g, colour.b));
    painter.setPen(QPen(kFrameInk, 1));
    painter.drawPolygon(shape);
  };
  if (valuesAboveScale) endTriangle(border.top(), border.top() - triangle, range.high);
  if (valuesBelowScale) endTriangle(border.bottom(), border.bottom() + triangle, range.low);
  // An end triangle leaves its brush set; without this reset the rectangle would be filled and
  // hide the ramp.
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kFrameInk, 1));
  painter.drawRect(border);

  painter.setFont(layout.fonts.tick);
  const QFontMetricsF metrics(layout.fonts.tick);
  const ColourTicks ticks = ColourBarTicks(range, bar.height(), layout.fonts.tick);
  const double tick = layout.tickPx;
  for (double value : ticks.values) {
    const double t = (value - range.low) / (range.high - range.low);
    // In a bar 100 px high the low end falls in the last pixel row, and the high end on the border
    // line just above the first.
    const double y = PixelCentre(bar.top() + (1.0 - t) * bar.height() - 0.5);
    painter.setPen(QPen(kFrameInk, 1));
    painter.drawLine(QPointF(border.right(), y), QPointF(border.right() + tick, y));
    painter.setPen(kInk);
    painter.drawText(QRectF(border.right() + tick + 0.3 * layout.fonts.basePx,
                            y - metrics.height() / 2, layout.sizePx.width(), metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, NumberText(value, ticks.decimals));
  }

  painter.setFont(layout.fonts.label);
  painter.setPen(kInk);
  painter.drawText(layout.unitsLabel, Qt::AlignLeft | Qt::AlignVCenter, units);
  painter.restore();
}

void DrawNoDataKey(QPainter& painter, const MapLayout& layout, const QColor& noDataColour) {
  const QRect swatch = layout.noDataKey.toAlignedRect();
  painter.save();
  painter.fillRect(swatch, noDataColour);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kFrameInk, 1));
  painter.drawRect(
      QRectF(swatch.left() - 0.5, swatch.top() - 0.5, swatch.width() + 1.0, swatch.height() + 1.0));
  painter.setFont(layout.fonts.label);
  painter.setPen(kInk);
  const double textLeft = swatch.right() + 1 + 0.45 * layout.fonts.basePx;
  painter.drawText(QRectF(textLeft, swatch.center().y() - layout.fonts.basePx,
                          layout.sizePx.width() - textLeft, 2.0 * layout.fonts.basePx),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("no data"));
  painter.restore();
}

// Builds the arrow from two triangles that share the line from tip to notch, the left one dark and
// the right one white. Its height comes from the slot but its middle from the colour bar, so
// moving the bar moves the arrow sideways.
void DrawNorthArrow(QPainter& painter, const MapLayout& layout) {
  const QRectF& slot = layout.northArrow;
  const double b = layout.fonts.basePx;
  QFont letterFont = layout.fonts.label;
  letterFont.setBold(true);
  const QFontMetricsF metrics(letterFont);
  const double middle = std::round(layout.colourBar.center().x()) + 0.5;
  const double tip = slot.top() + metrics.height() + 0.1 * b;
  const double base = slot.bottom() - 0.7 * b;
  const double notch = base - 0.3 * (base - tip);
  const double half = 0.6 * b;

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kInk, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(kInk);
  painter.drawPolygon(
      QPolygonF{QPointF(middle, tip), QPointF(middle, notch), QPointF(middle - half, base)});
  painter.setBrush(Qt::white);
  painter.drawPolygon(
      QPolygonF{QPointF(middle, tip), QPointF(middle + half, base), QPointF(middle, notch)});
  painter.setFont(letterFont);
  painter.drawText(QRectF(middle - 2 * b, slot.top(), 4 * b, metrics.height()), Qt::AlignCenter,
                   QStringLiteral("N"));
  painter.restore();
}

// The label is centred on the bar's right end, so half of it reaches past the bar. The rounding of
// origin and length must match that in DrawScaleBar, or the result drifts from the bar as drawn.
double ScaleBarRightPx(const MapLayout& layout, const ScaleBar& bar) {
  const double right = std::round(layout.scaleBarOrigin.x()) + std::round(bar.lengthPx);
  return right + QFontMetricsF(layout.fonts.tick).horizontalAdvance(bar.label) / 2 + 1;
}

void DrawScaleBar(QPainter& painter, const MapLayout& layout, const ScaleBar& bar) {
  // Written as a negation so that a NaN length is skipped too.
  if (!(bar.lengthPx >= 2)) return;
  const double b = layout.fonts.basePx;
  const QFontMetricsF metrics(layout.fonts.tick);
  const double left = std::round(layout.scaleBarOrigin.x());
  // The labels take the top and the bar goes under them: with an origin at y = 500, labels 14 px
  // high and a base size of 10, the bar starts at 517.
  const double top = std::round(layout.scaleBarOrigin.y() + metrics.height() + 0.3 * b);
  const double length = std::round(bar.lengthPx);
  const double height = std::round(0.5 * b);
  painter.save();
  painter.fillRect(QRectF(left, top, length / 2, height), kInk);
  painter.fillRect(QRectF(left + length / 2, top, length - length / 2, height), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(kInk, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(left - 0.5, top - 0.5, length + 1, height + 1));
  painter.setFont(layout.fonts.tick);
  painter.setPen(kInk);
  const double labelTop = layout.scaleBarOrigin.y();
  painter.drawText(QRectF(left - 2 * b, labelTop, 4 * b, metrics.height()), Qt::AlignCenter,
                   QStringLiteral("0"));
  const double width = metrics.horizontalAdvance(bar.label);
  painter.drawText(QRectF(left + length - width / 2 - 1, labelTop, width + 2, metrics.height()),
                   Qt::AlignCenter, bar.label);
  painter.restore();
}

}  // namespace zelvane
