#pragma once
// Exact transformation between WGS 84 longitude/latitude and a projected CRS, through PROJ.
//
// Move-only; owns its PROJ context, so one Projection serves one thread at a time (Clone gives
// another thread its own).

#include <string>

#include "geo/GeoPoint.h"
#include "geo/ProjContext.h"

namespace zelvane {

enum class WktVersion {
  Wkt2,      // ISO 19162:2019, for GeoPackage and current GIS software
  Wkt1Esri,  // the .prj dialect of shapefiles
};

class Projection {
 public:
  // To EPSG:<code>, which must be a projected CRS in metres (CrsError otherwise). Axes are in
  // easting, northing order whatever order the CRS itself declares.
  explicit Projection(int epsgCode, ProjContext context = ProjContext());
  Projection(Projection&&) noexcept = default;
  Projection& operator=(Projection&&) noexcept = default;
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;

  // Degrees (longitude first) to metres and back. Throws CrsError for a point PROJ cannot
  // transform (outside the projection's domain, not finite).
  EastNorth Forward(LonLat position);
  LonLat Inverse(EastNorth position);

  int EpsgCode() const { return epsgCode_; }
  const std::string& Name() const { return name_; }  // "WGS 84 / UTM zone 32N"
  std::string Wkt(WktVersion version = WktVersion::Wkt2) const;

  // The same projection on a context of its own, for another thread.
  Projection Clone() const;

 private:
  PJ_COORD Transform(PJ_DIRECTION direction, double x, double y, const char* what);

  ProjContext context_;  // declared first: destroyed after the objects made in it
  PjPtr targetCrs_;
  PjPtr transformation_;
  int epsgCode_ = 0;
  std::string name_;
};

}  // namespace zelvane
