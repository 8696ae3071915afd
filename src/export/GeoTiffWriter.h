#pragma once
// A finished survey grid as a GeoTIFF: float32, row 0 north, NaN for blanked cells (declared as
// the NoData value; QGIS and GDAL leave NaN cells transparent and out of the statistics with or
// without the declaration), tiled and DEFLATE-compressed with the floating-point predictor.
//
// Everything lives inside the one file: the CRS and geotransform, the statistics of the band
// (STATISTICS_MINIMUM, _MAXIMUM, _MEAN, _STDDEV, _VALID_PERCENT), overviews, the version and
// the options. No .aux.xml or .ovr sidecar is written: it would carry the temporary name.
// Written beside the target and renamed; a failure leaves an earlier file of that name as it
// was and no temporary file.

#include <array>
#include <optional>
#include <string>

#include "export/EncoderFrameCrs.h"
#include "export/ExportMetadata.h"
#include "mapping/Grid.h"

namespace zelvane {

struct GeoTiffSettings {
  // CRS of the grid's metres: WKT of the projected CRS (Projection::Wkt) or of the encoder
  // frame (EncoderFrameCrsWkt).
  std::string crsWkt;
  // What the values are ("Hz,nT"), stored as the band's description.
  std::string quantity;
  ExportMetadata metadata;  // options of the run
  // A grid of the encoder frame placed in the projected CRS of crsWkt: the cells keep their
  // frame and the geotransform carries the shift and rotation.
  std::optional<EncoderOrigin> placement;
};

// The GDAL geotransform of `grid`: the world position of a cell corner is
// (t[0] + column t[1] + row t[2], t[3] + column t[4] + row t[5]).
std::array<double, 6> GridGeoTransform(const Grid& grid,
                                       const std::optional<EncoderOrigin>& placement);

// Overviews are built halving the grid while its larger side stays at least this many cells.
inline constexpr std::size_t kSmallestOverviewSide = 256;

// Writes `grid` to `path`. ExportError when the grid is empty or the file cannot be written.
void WriteGeoTiff(const std::string& path, const Grid& grid, const GeoTiffSettings& settings);

}  // namespace zelvane
