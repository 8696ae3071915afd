#pragma once
// Metres <-> pixels for a map view: a uniform scale (square metres stay square), Y up in
// metres and down in pixels. One object serves the picture, the window's zoom and pan, and the
// hover that asks which cell lies under the mouse.
//
// Pixels are continuous coordinates: pixel (i, j) of an image covers [i, i + 1) x [j, j + 1),
// its centre is (i + 0.5, j + 0.5).

#include <QPointF>
#include <QRectF>

#include "render/MapGeometry.h"

namespace zelvane {

class ViewTransform {
 public:
  // Zoom stops here: a metre over 10^4 pixels, or 10^6 metres on one pixel.
  static constexpr double kMaxPixelsPerMetre = 1e4;
  static constexpr double kMinPixelsPerMetre = 1e-6;

  // A 1:1 view of the metres (0, 0) at the centre of a 1 x 1 viewport.
  ViewTransform() = default;
  // centreM is the point shown at the centre of viewportPx. A scale that is not a positive
  // finite number, or one outside the zoom limits, is held to the nearest limit (1 for NaN).
  ViewTransform(const QRectF& viewportPx, QPointF centreM, double pixelsPerMetre);

  // The whole extent, as large as the viewport allows, centred in it.
  static ViewTransform Fit(const MetresRect& extent, const QRectF& viewportPx);

  QPointF ToPixel(QPointF metres) const;
  QPointF ToMetres(QPointF pixel) const;
  QRectF ToPixelRect(const MetresRect& rect) const;
  // The metres the viewport shows.
  MetresRect VisibleMetres() const;

  // Scaled by `factor` (2: twice as large) about anchorPx, whose metres stay under it.
  // A factor that is not a positive finite number changes nothing.
  ViewTransform Zoomed(double factor, QPointF anchorPx) const;
  // Moved with the mouse: what was at pixel p is now at p + deltaPx.
  ViewTransform Panned(QPointF deltaPx) const;
  // The same centre and scale in a resized viewport.
  ViewTransform WithViewport(const QRectF& viewportPx) const;

  const QRectF& Viewport() const { return viewport_; }
  QPointF CentreM() const { return centreM_; }
  double PixelsPerMetre() const { return pixelsPerMetre_; }

  bool operator==(const ViewTransform&) const = default;

 private:
  QRectF viewport_{0, 0, 1, 1};
  QPointF centreM_{0, 0};
  double pixelsPerMetre_ = 1;
};

}  // namespace zelvane
