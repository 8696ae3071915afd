#pragma once
// Name and value pairs a GIS file carries about how it was made: the program version, the
// options of the run, the CRS. Stored as GDAL metadata items (gpkg_metadata in a GeoPackage,
// the GDAL_METADATA tag in a GeoTIFF).

#include <string>
#include <utility>
#include <vector>

namespace zelvane {

using ExportMetadata = std::vector<std::pair<std::string, std::string>>;

// The item every file carries: ZELVANE_VERSION = the program version.
inline constexpr const char* kVersionItem = "ZELVANE_VERSION";

}  // namespace zelvane
