#pragma once
// The failure of the GIS export layer: a GeoPackage or GeoTIFF that could not be created,
// written or put in place. The text names the file and GDAL's or the system's reason.

#include <stdexcept>

namespace zelvane {

class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zelvane
