#pragma once
// The grids' coordinate transform on PROJ: longitude and latitude to a projected CRS through
// the tiled projection (within a millimetre of PROJ's own answer, at a fraction of its cost).

#include "geo/TiledProjection.h"
#include "mapping/CoordinateTransform.h"

namespace zelvane {

class ProjectedTransform : public CoordinateTransform {
 public:
  explicit ProjectedTransform(Projection exact) : tiled_(std::move(exact)) {}

  // NaN for a position PROJ cannot transform.
  MetricPoint Forward(double longitudeDeg, double latitudeDeg) override;

  const Projection& Exact() const { return tiled_.Exact(); }

 private:
  TiledProjection tiled_;
};

}  // namespace zelvane
