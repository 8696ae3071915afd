/*
 * Converts points by their offset from the viewport's centre, which shows centreM_, with the sign
 * of y flipped between the two frames. Zooming, panning and resizing return a new view and leave
 * this one as it was. They all pass through the constructor, which holds the scale within its
 * limits, so the divisions by it never meet zero.
 */
#include "render/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace zelvane {
namespace {

// NaN is caught first because std::clamp would hand it back unchanged.
double HeldScale(double pixelsPerMetre) {
  if (std::isnan(pixelsPerMetre)) return 1;
  return std::clamp(pixelsPerMetre, ViewTransform::kMinPixelsPerMetre,
                    ViewTransform::kMaxPixelsPerMetre);
}

}  // namespace

ViewTransform::ViewTransform(const QRectF& viewportPx, QPointF centreM, double pixelsPerMetre)
    : viewport_(viewportPx), centreM_(centreM), pixelsPerMetre_(HeldScale(pixelsPerMetre)) {}

ViewTransform ViewTransform::Fit(const MetresRect& extent, const QRectF& viewportPx) {
  // An extent without width or height counts as 1 m, which avoids a division by zero.
  const double widthM = extent.WidthM() > 0 ? extent.WidthM() : 1;
  const double heightM = extent.HeightM() > 0 ? extent.HeightM() : 1;
  // The tighter side decides: 200 x 100 m in 800 x 600 px gives min(4, 6) = 4 pixels per metre.
  const double scale = std::min(viewportPx.width() / widthM, viewportPx.height() / heightM);
  return ViewTransform(viewportPx, QPointF(extent.CentreXM(), extent.CentreYM()), scale);
}

QPointF ViewTransform::ToPixel(QPointF metres) const {
  const QPointF middle = viewport_.center();
  return {middle.x() + (metres.x() - centreM_.x()) * pixelsPerMetre_,
          middle.y() - (metres.y() - centreM_.y()) * pixelsPerMetre_};
}

QPointF ViewTransform::ToMetres(QPointF pixel) const {
  const QPointF middle = viewport_.center();
  return {centreM_.x() + (pixel.x() - middle.x()) / pixelsPerMetre_,
          centreM_.y() - (pixel.y() - middle.y()) / pixelsPerMetre_};
}

QRectF ViewTransform::ToPixelRect(const MetresRect& rect) const {
  const QPointF northWest = ToPixel({rect.westM, rect.northM});
  const QPointF southEast = ToPixel({rect.eastM, rect.southM});
  return QRectF(northWest, southEast);
}

MetresRect ViewTransform::VisibleMetres() const {
  const QPointF northWest = ToMetres(viewport_.topLeft());
  const QPointF southEast = ToMetres(viewport_.bottomRight());
  return {northWest.x(), southEast.y(), southEast.x(), northWest.y()};
}

ViewTransform ViewTransform::Zoomed(double factor, QPointF anchorPx) const {
  if (!(factor > 0 && std::isfinite(factor))) return *this;
  const QPointF anchorM = ToMetres(anchorPx);
  // Held before the centre is worked out: with the unheld scale the anchor would slip once a zoom
  // limit is reached.
  const double scale = HeldScale(pixelsPerMetre_ * factor);
  const QPointF middle = viewport_.center();
  // ToMetres solved for the centre, so that anchorPx still maps to anchorM at the new scale.
  const QPointF centre(anchorM.x() - (anchorPx.x() - middle.x()) / scale,
                       anchorM.y() + (anchorPx.y() - middle.y()) / scale);
  return ViewTransform(viewport_, centre, scale);
}

ViewTransform ViewTransform::Panned(QPointF deltaPx) const {
  const QPointF centre(centreM_.x() - deltaPx.x() / pixelsPerMetre_,
                       centreM_.y() + deltaPx.y() / pixelsPerMetre_);
  return ViewTransform(viewport_, centre, pixelsPerMetre_);
}

ViewTransform ViewTransform::WithViewport(const QRectF& viewportPx) const {
  return ViewTransform(viewportPx, centreM_, pixelsPerMetre_);
}

}  // namespace zelvane
