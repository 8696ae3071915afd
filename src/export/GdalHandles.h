/*
 * Each deleter hands its object back through GDAL's own release function instead of a plain
 * delete.
 */
#pragma once
// Owning handles for GDAL objects.

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>

namespace zelvane {

struct GdalDatasetCloser {
  // Closing also flushes what GDAL still holds in memory.
  void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using GdalDatasetPtr = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

struct OgrFeatureDeleter {
  void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using OgrFeaturePtr = std::unique_ptr<OGRFeature, OgrFeatureDeleter>;

}  // namespace zelvane
