#include "render/CellRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace zelvane {
namespace {

// Cells [first, last) along one axis that a pixel shows; empty outside the grid.
struct CellSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
  bool Empty() const { return last <= first; }
  bool operator==(const CellSpan&) const = default;
};

// Spans of `pixels` pixels starting at `startPx`. cellAt(px) is the cell coordinate of the
// pixel coordinate px along the axis (growing with px); `cells` cells lie on the axis.
template <typename CellCoordinate>
std::vector<CellSpan> SpansAlongAxis(int startPx, int pixels, CellCoordinate cellAt,
                                     std::size_t cells) {
  std::vector<CellSpan> spans(static_cast<std::size_t>(pixels));
  const auto count = static_cast<double>(cells);
  for (int i = 0; i < pixels; ++i) {
    const double px = startPx + i;
    // A pixel shows the grid when its centre lies on it, as the hover decides.
    const double centre = cellAt(px + 0.5);
    if (!(centre >= 0 && centre < count)) continue;  // also NaN
    // Cells whose centres c + 0.5 lie in the pixel, [cellAt(px), cellAt(px + 1)).
    double first = std::max(std::ceil(cellAt(px) - 0.5), 0.0);
    double last = std::min(std::ceil(cellAt(px + 1) - 0.5), count);
    if (last <= first) {  // no cell centre inside: the cell under the pixel's centre
      first = std::floor(centre);
      last = first + 1;
    }
    spans[static_cast<std::size_t>(i)] = {static_cast<std::int64_t>(first),
                                          static_cast<std::int64_t>(last)};
  }
  return spans;
}

QRgb ToQRgb(const Rgba& colour) { return qRgba(colour.r, colour.g, colour.b, colour.a); }

}  // namespace

QImage RasterizeCells(const Grid& grid, const ColourScale& scale, const ViewTransform& view,
                      const QRect& targetPx, QRgb noDataColour) {
  QImage image(targetPx.size(), QImage::Format_ARGB32);
  if (image.isNull()) return image;
  if (grid.Empty()) {
    image.fill(Qt::transparent);
    return image;
  }

  // The arithmetic of CellAt (MapGeometry.h), so that a pixel shows the cell the hover names
  // for it even where its centre falls on a cell edge.
  const double northM = grid.NorthM();
  const std::vector<CellSpan> columns = SpansAlongAxis(
      targetPx.left(), targetPx.width(),
      [&](double x) { return (view.ToMetres(QPointF(x, 0)).x() - grid.westM) / grid.cellM; },
      grid.columns);
  const std::vector<CellSpan> rows = SpansAlongAxis(
      targetPx.top(), targetPx.height(),
      [&](double y) { return (northM - view.ToMetres(QPointF(0, y)).y()) / grid.cellM; },
      grid.rows);

  const auto colourOf = [&](double mean) {
    return std::isnan(mean) ? noDataColour : ToQRgb(scale(mean));
  };
  // Every pixel is written below, those off the grid transparent: the image is not filled
  // first.
  constexpr QRgb kTransparent = 0;
  for (int j = 0; j < image.height(); ++j) {
    const CellSpan& rowSpan = rows[static_cast<std::size_t>(j)];
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(j));
    if (rowSpan.Empty()) {
      std::fill(line, line + image.width(), kTransparent);
      continue;
    }
    // Zoomed in, many pixel rows show the same cells: copy the line above.
    if (j > 0 && rows[static_cast<std::size_t>(j - 1)] == rowSpan) {
      std::memcpy(line, image.constScanLine(j - 1), static_cast<std::size_t>(image.bytesPerLine()));
      continue;
    }
    for (int i = 0; i < image.width(); ++i) {
      const CellSpan& columnSpan = columns[static_cast<std::size_t>(i)];
      if (columnSpan.Empty()) {
        line[i] = kTransparent;
        continue;
      }
      double sum = 0;
      std::size_t finite = 0;
      for (std::int64_t r = rowSpan.first; r < rowSpan.last; ++r) {
        for (std::int64_t c = columnSpan.first; c < columnSpan.last; ++c) {
          const float mean = grid.MeanAt(static_cast<std::size_t>(c), static_cast<std::size_t>(r));
          if (std::isnan(mean)) continue;
          sum += mean;
          ++finite;
        }
      }
      line[i] = colourOf(finite > 0 ? sum / static_cast<double>(finite)
                                    : std::numeric_limits<double>::quiet_NaN());
    }
  }
  return image;
}

}  // namespace zelvane
