/*
 * Draws a survey map in layers. The constructor derives the colour scale and the extremes from the
 * grid's means once; a layout and a view are then made for a size, and PaintWith puts text, cells,
 * overlays and decorations on the painter. Pictures and the window share that painting, and differ
 * in whether the frame hugs the grid. Metres become pixels through the view, so a layout and a
 * view passed together must match.
 */
#include "render/MapRenderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainterPath>
#include <QStringList>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

#include "mapping/MetresText.h"
#include "render/CellRaster.h"
#include "render/RenderError.h"
#include "render/RoundNumbers.h"
#include "render/TargetMarkers.h"
#include "render/UnrepairedMarkers.h"

namespace zelvane {

// Collects the rings of all gaps into one path, then fills and outlines it in one call. Converting
// the points first, rather than transforming the painter, keeps the hatch spacing and the pen
// width in pixels at every zoom.
void DrawCoverageGaps(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                      const std::vector<std::vector<QPolygonF>>& gaps) {
  if (gaps.empty()) return;
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);  // a gap's holes stay clear
  for (const std::vector<QPolygonF>& rings : gaps)
    for (const QPolygonF& ring : rings) {
      QPolygonF pixels;
      pixels.reserve(ring.size());
      for (const QPointF& point : ring) pixels << view.ToPixel(point);
      path.addPolygon(pixels);
      path.closeSubpath();
    }
  painter.save();
  painter.setClipRect(layout.frame);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Hatched in the ink of the unrepaired readings, so that the cells under it still show.
  QBrush hatch(kCoverageGapInk, Qt::BDiagPattern);
  QTransform scale;
  // Enlarges the brush pattern by a whole factor, at least 1, so that it grows with the fonts: a
  // base of 14 gives 14 / 8 = 1.75, rounded to 2.
  const double spacing = std::max(1.0, std::round(layout.fonts.basePx / 8.0));
  scale.scale(spacing, spacing);
  hatch.setTransform(scale);
  painter.setBrush(hatch);
  painter.setPen(QPen(kCoverageGapInk, std::max(1.0, layout.fonts.basePx / 10.0)));
  painter.drawPath(path);
  painter.restore();
}
namespace {

void RequireGuiApplication() {
  // The cast gives null both for no application and for a plain QCoreApplication, so either one
  // throws.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
    throw RenderError(
        "maps are drawn with Qt's fonts and need a QGuiApplication; none has been created");
}

QString FrameDescription(const MapStyle& style) {
  if (!style.frameName.isEmpty()) return style.frameName;
  return style.frame == MapFrame::Encoder ? QStringLiteral("encoder frame")
                                          : QStringLiteral("projected GPS positions");
}

}  // namespace

// The grid is kept by reference, while the scale and the extremes are computed here once: means
// changed later would be drawn with the old scale.
MapRenderer::MapRenderer(const Grid& grid, MapStyle style) : grid_(grid), style_(std::move(style)) {
  RequireGuiApplication();
  // The colour range, the extremes for the colour bar's end triangles and the no-data key, in
  // one pass over millions of cells.
  const RangeAndExtremes means = RobustRangeAndExtremes(grid_.mean);
  scale_ = style_.palette == MapPalette::Diverging ? DivergingScale(means.range)
                                                   : SequentialScale(means.range);
  hasNoDataCells_ = means.anyNaN;
  lowestMean_ = means.lowest;
  highestMean_ = means.highest;
}

QString MapRenderer::Message() const {
  // Tested first, so that a grid without cells is reported as lacking readings rather than data.
  if (grid_.Empty()) return QStringLiteral("no placed readings");
  if (!scale_.range.hasData) return QStringLiteral("no data");
  return {};
}

QString MapRenderer::Subtitle() const {
  QStringList parts;
  QString quantity = style_.quantity;
  // The comma appears only between two texts: "Hz" and "nT" give "Hz, nT", and units alone give
  // "nT".
  if (!style_.units.isEmpty())
    quantity += (quantity.isEmpty() ? QString() : QStringLiteral(", ")) + style_.units;
  if (!quantity.isEmpty()) parts << quantity;
  parts << FrameDescription(style_);
  if (!style_.placement.isEmpty()) parts << style_.placement;
  if (!grid_.Empty()) {
    parts << QStringLiteral("cell ") + QString::fromStdString(MetresText(grid_.cellM)) +
                 QStringLiteral(" m");
    parts << QString::fromLatin1(GridderName(grid_.gridder)) + QStringLiteral(" gridder");
    parts << GroupedCount(grid_.readings) +
                 (grid_.readings == 1 ? QStringLiteral(" reading") : QStringLiteral(" readings"));
  }
  return parts.join(QStringLiteral("  \u00B7  "));
}

MapLayout MapRenderer::LayOut(QSize sizePx, bool fitToGrid) const {
  MapLayoutRequest request;
  request.sizePx = sizePx;
  request.fonts = FontsForPicture(sizePx);
  // Without data no colour bar is drawn, so its label width stays 0 and its units empty, and they
  // do not widen the side panel.
  if (scale_.range.hasData) {
    request.colourLabelWidthPx = WidestColourLabelPx(scale_.range, request.fonts.tick);
    request.units = style_.units;
  }
  if (fitToGrid && !grid_.Empty()) request.fitExtent = GridExtent(grid_);
  return LayOutMap(request);
}

MapLayout MapRenderer::PictureLayout(QSize sizePx) const { return LayOut(sizePx, true); }

MapLayout MapRenderer::ViewLayout(QSize sizePx) const { return LayOut(sizePx, false); }

// An empty grid can be fitted too: its extent is a 1 m square, so the rectangle passed on has a
// size.
ViewTransform MapRenderer::FittedView(const MapLayout& layout) const {
  return ViewTransform::Fit(GridExtent(grid_), layout.frame);
}

void MapRenderer::Paint(QPainter& painter, const MapLayout& layout,
                        const ViewTransform& view) const {
  PaintWith(painter, layout, view, nullptr);
}

void MapRenderer::Paint(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                        const QImage& cells) const {
  PaintWith(painter, layout, view, &cells);
}

// Later layers cover earlier ones. With a null `cells` they are rasterized here; the painter's
// state is saved and restored around the whole.
void MapRenderer::PaintWith(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                            const QImage* cells) const {
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  painter.setFont(layout.fonts.title);
  painter.setPen(kInk);
  const QString title = style_.title.isEmpty() ? QStringLiteral("Survey map") : style_.title;
  painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(layout.fonts.title)
                       .elidedText(title, Qt::ElideMiddle, static_cast<int>(layout.title.width())));
  painter.setFont(layout.fonts.subtitle);
  painter.setPen(kSecondaryInk);
  painter.drawText(
      layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
      QFontMetrics(layout.fonts.subtitle)
          .elidedText(Subtitle(), Qt::ElideRight, static_cast<int>(layout.subtitle.width())));

  // Grown outwards to whole pixels. Ready cells must cover this same rectangle, as they are drawn
  // unscaled from its top-left corner.
  const QRect mapPixels = layout.frame.toAlignedRect();
  if (!grid_.Empty() && !mapPixels.isEmpty()) {
    if (cells != nullptr) {
      painter.drawImage(mapPixels.topLeft(), *cells);
    } else {
      painter.drawImage(mapPixels.topLeft(),
                        RasterizeCells(grid_, scale_, view, mapPixels, style_.noDataColour.rgba()));
    }
    if (!style_.tracks.empty()) {
      // A moved or zoomed view can put track points outside the frame, hence the clip; the restore
      // lifts it again, or it would cut off the ticks and labels drawn later outside the frame.
      painter.save();
      painter.setClipRect(mapPixels);
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(QPen(QColor(0x10, 0x10, 0x10, 0xB0), std::max(1.0, layout.fonts.basePx / 12.0),
                          Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      for (const QPolygonF& track : style_.tracks) {
        QPolygonF pixels;
        pixels.reserve(track.size());
        for (const QPointF& point : track) pixels << view.ToPixel(point);
        painter.drawPolyline(pixels);
      }
      painter.restore();
    }
    DrawCoverageGaps(painter, layout, view, style_.coverageGaps);
    DrawUnrepairedMarkers(painter, layout, view, style_.unrepaired);
    DrawTargetMarkers(painter, layout, view, style_.targets);
    const bool encoder = style_.frame == MapFrame::Encoder;
    DrawFrameAndAxes(painter, layout, view,
                     encoder ? QStringLiteral("across, m") : QStringLiteral("easting, m"),
                     encoder ? QStringLiteral("along, m") : QStringLiteral("northing, m"));
    // Kept for two uses: drawing the bar, and telling the unrepaired key below where the bar ends.
    const ScaleBar scaleBar = ScaleBarOf(layout, view);
    DrawScaleBar(painter, layout, scaleBar);
    if (!encoder) DrawNorthArrow(painter, layout);
    // A triangle is asked for only where a mean lies strictly past the scale: on a scale from -50
    // to 80, a lowest mean of -50 gives none and -51 gives one.
    if (scale_.range.hasData)
      DrawColourBar(painter, layout, scale_, style_.units,
                    lowestMean_<scale_.range.low, highestMean_> scale_.range.high);
    if (hasNoDataCells_) DrawNoDataKey(painter, layout, style_.noDataColour);
    DrawUnrepairedKey(painter, layout, style_.unrepaired.size(), ScaleBarRightPx(layout, scaleBar));
  } else if (!mapPixels.isEmpty()) {
    painter.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the one-pixel line on pixel centres and keeps it inside the
    // frame's pixels.
    painter.drawRect(QRectF(mapPixels).adjusted(0.5, 0.5, -0.5, -0.5));
  }

  // Comes last, so that the words lie over cells that are all filled with the no-data colour.
  const QString message = Message();
  if (!message.isEmpty()) {
    QFont font = layout.fonts.label;
    font.setPixelSize(static_cast<int>(std::lround(layout.fonts.basePx * 1.4)));
    painter.setFont(font);
    painter.setPen(kSecondaryInk);
    painter.drawText(layout.frame, Qt::AlignCenter, message);
  }
  painter.restore();
}

QImage MapRenderer::Render(QSize sizePx) const {
  if (sizePx.width() < kMinPictureWidth || sizePx.height() < kMinPictureHeight ||
      sizePx.width() > kMaxPictureSide || sizePx.height() > kMaxPictureSide)
    throw RenderError("a map picture of " + std::to_string(sizePx.width()) + " x " +
                      std::to_string(sizePx.height()) + " pixels cannot be drawn: from " +
                      std::to_string(kMinPictureWidth) + " x " + std::to_string(kMinPictureHeight) +
                      " to " + std::to_string(kMaxPictureSide) + " pixels a side");
  QImage image(sizePx, QImage::Format_RGB32);
  if (image.isNull())
    throw RenderError("no memory for a map picture of " + std::to_string(sizePx.width()) + " x " +
                      std::to_string(sizePx.height()) + " pixels");
  // A new QImage holds undefined pixels, and the painting does not cover the margins.
  image.fill(Qt::white);
  QPainter painter(&image);
  const MapLayout layout = PictureLayout(sizePx);
  Paint(painter, layout, FittedView(layout));
  painter.end();
  return image;
}

std::optional<CellIndex> MapRenderer::CellAtPixel(QPoint pixel, const ViewTransform& view) const {
  // Pixel (10, 20) is looked up at its centre, (10.5, 20.5). The view must be the one the map was
  // painted with.
  const QPointF metres = view.ToMetres(QPointF(pixel) + QPointF(0.5, 0.5));
  return CellAt(grid_, metres.x(), metres.y());
}

QImage RenderSurveyMap(const Grid& grid, const MapStyle& style, QSize sizePx) {
  return MapRenderer(grid, style).Render(sizePx);
}

}  // namespace zelvane
