#pragma once
// The one drawing of a survey map, for the converter's PNG pictures and the window's map view:
// the grid's cells in their colour scale, framed with ticks and axis titles, a colour bar with
// the units, a scale bar, a north arrow for projected GPS positions, the title, and optional
// tracks and unrepaired readings on top. A grid without readings or without data says so in
// words.
//
// Needs a QGuiApplication (fonts): see OffscreenGui.h for programs without a window.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

#include "mapping/ColourScale.h"
#include "mapping/Grid.h"
#include "render/MapDecorations.h"
#include "render/MapGeometry.h"
#include "render/MapLayout.h"
#include "render/MapStyle.h"
#include "render/ViewTransform.h"

namespace zelvane {

// Sizes a picture may have, pixels.
constexpr int kMinPictureWidth = 200;
constexpr int kMinPictureHeight = 150;
constexpr int kMaxPictureSide = 16384;

class MapRenderer {
 public:
  // Reads the grid's cells while it draws: the grid must outlive the renderer. Throws
  // RenderError when no QGuiApplication exists.
  MapRenderer(const Grid& grid, MapStyle style);

  // A picture: the whole grid, centred, as large as the size allows.
  MapLayout PictureLayout(QSize sizePx) const;
  // The window's view: the frame takes all the room; the view transform says what it shows.
  MapLayout ViewLayout(QSize sizePx) const;
  // The whole grid in the layout's frame.
  ViewTransform FittedView(const MapLayout& layout) const;

  // Draws everything into a painter whose device is layout.sizePx large.
  void Paint(QPainter& painter, const MapLayout& layout, const ViewTransform& view) const;
  // The same with the cells already drawn: `cells` covers layout.frame.toAlignedRect() (a view
  // that keeps the cells of its last view while it moves, until RasterizeCells catches up).
  void Paint(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
             const QImage& cells) const;
  // The picture of the whole grid, white background. Throws RenderError for a size outside
  // kMinPictureWidth x kMinPictureHeight .. kMaxPictureSide.
  QImage Render(QSize sizePx) const;

  // The cell under the centre of an image pixel (hover), or nullopt off the grid.
  std::optional<CellIndex> CellAtPixel(QPoint pixel, const ViewTransform& view) const;

  ScaleBar ScaleBarOf(const MapLayout& layout, const ViewTransform& view) const {
    return ScaleBarFor(layout, view);
  }
  const ColourScale& Scale() const { return scale_; }
  // "no placed readings" for an empty grid, "no data" for one without a finite cell, else empty.
  QString Message() const;
  // The line under the title: quantity and units, frame, cell size, readings.
  QString Subtitle() const;

 private:
  MapLayout LayOut(QSize sizePx, bool fitToGrid) const;
  void PaintWith(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                 const QImage* cells) const;

  const Grid& grid_;
  MapStyle style_;
  ColourScale scale_;
  double lowestMean_ = 0;  // finite cell means, for the colour bar's end triangles
  double highestMean_ = 0;
  bool hasNoDataCells_ = false;
};

// The coverage check's gaps, hatched and outlined, clipped to the map's frame.
inline const QColor kCoverageGapInk(0, 0, 0);
void DrawCoverageGaps(QPainter& painter, const MapLayout& layout, const ViewTransform& view,
                      const std::vector<std::vector<QPolygonF>>& gaps);

// The picture of a grid: MapRenderer(grid, style).Render(sizePx).
QImage RenderSurveyMap(const Grid& grid, const MapStyle& style, QSize sizePx);

}  // namespace zelvane
