#pragma once
// The region a projected CRS is meant for (its area of use in the EPSG register), and whether a
// survey's track lies far outside it: a CRS chosen by mistake (a zone of the other hemisphere,
// a national grid of another country) projects without complaint, but its maps are distorted.

#include <optional>
#include <string>

#include "geo/ProjContext.h"
#include "geo/UtmZone.h"

namespace zelvane {

struct AreaOfUse {
  double westLon = 0;  // degrees; west > east for an area across the antimeridian
  double southLat = 0;
  double eastLon = 0;
  double northLat = 0;
  std::string name;
};

// The area of use of EPSG:<epsg>; nullopt when PROJ knows the code but gives no area.
// Throws CrsError for an unknown code.
std::optional<AreaOfUse> AreaOfUseOf(const ProjContext& context, int epsg);

// A track no nearer to the area than this many degrees (of latitude, or of longitude) lies far
// outside it: a survey that strays into the next UTM zone stays within it.
constexpr double kFarOutsideAreaDeg = 1.0;

// Whether the track lies wholly outside the area grown by kFarOutsideAreaDeg on every side.
bool FarOutsideArea(const AreaOfUse& area, const LonLatExtent& track);

// A warning for the user when the track lies far outside the area of use of EPSG:<epsg>
// (naming the CRS and its area), else empty.
std::string CrsAreaWarning(const ProjContext& context, int epsg, const LonLatExtent& track);

}  // namespace zelvane
