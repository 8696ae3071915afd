/*
 * Warns when a survey's track lies far from the region its chosen CRS is meant for. CrsAreaWarning
 * looks up the area in PROJ's database, compares it with the track's extent and words the message
 * only when the two are far apart. An area PROJ cannot give counts as no reason to warn, while an
 * unknown code throws CrsError.
 */
#include "geo/CrsAreaOfUse.h"

#include <cmath>

#include "geo/CrsError.h"
#include "geo/DegreesText.h"
#include "geo/ProjectedCrs.h"

namespace zelvane {
namespace {

PjPtr CrsOf(const ProjContext& context, int epsg) {
  const std::string code = std::to_string(epsg);
  PjPtr crs(
      proj_create_from_database(context.Get(), "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
  if (!crs) throw CrsError(EpsgText(epsg) + " is not a known coordinate reference system");
  return crs;
}

bool Overlap(double lowA, double highA, double lowB, double highB) {
  // Closed intervals: ranges that merely touch overlap, so a track exactly on the grown border is
  // not far outside.
  return lowA <= highB && lowB <= highA;
}

// "55.5 N", "37.2 E": a latitude or longitude as a user reads it.
std::string Latitude(double degrees) {
  return DegreesText(std::fabs(degrees)) + (degrees < 0 ? " S" : " N");
}
std::string Longitude(double degrees) {
  return DegreesText(std::fabs(degrees)) + (degrees < 0 ? " W" : " E");
}

// One decimal: the track's centre is named, not measured.
double Tenths(double degrees) { return std::round(degrees * 10) / 10; }

}  // namespace

std::optional<AreaOfUse> AreaOfUseOf(const ProjContext& context, int epsg) {
  const PjPtr crs = CrsOf(context, epsg);
  AreaOfUse area;
  const char* name = nullptr;
  if (!proj_get_area_of_use(context.Get(), crs.get(), &area.westLon, &area.southLat, &area.eastLon,
                            &area.northLat, &name))
    return std::nullopt;
  // PROJ gives -1000 for bounds it does not know.
  if (area.westLon < -180 || area.southLat < -90 || area.eastLon < -180 || area.northLat < -90)
    return std::nullopt;
  // Copied now, because PROJ's text belongs to crs, which is released on return.
  if (name != nullptr) area.name = name;
  return area;
}

bool FarOutsideArea(const AreaOfUse& area, const LonLatExtent& track) {
  const double m = kFarOutsideAreaDeg;
  if (!Overlap(track.southLat, track.northLat, area.southLat - m, area.northLat + m)) return true;
  // Longitudes on a circle: the area unrolled eastward from its west bound, the track tried a
  // turn either way.
  const double east = area.eastLon < area.westLon ? area.eastLon + 360 : area.eastLon;
  // With its margins the area spans the whole circle, so no longitude can lie outside it.
  if (east - area.westLon + 2 * m >= 360) return false;
  // For an area from 177 to -178, east becomes 182 and the grown range 176 to 183. A track at
  // -179.5 misses it as it stands but falls inside as 180.5 after a full turn.
  for (double turn : {-360.0, 0.0, 360.0})
    if (Overlap(track.westLon + turn, track.eastLon + turn, area.westLon - m, east + m))
      return false;
  return true;
}

std::string CrsAreaWarning(const ProjContext& context, int epsg, const LonLatExtent& track) {
  const std::optional<AreaOfUse> area = AreaOfUseOf(context, epsg);
  if (!area || !FarOutsideArea(*area, track)) return "";
  const PjPtr crs = CrsOf(context, epsg);
  const char* crsName = proj_get_name(crs.get());
  const LonLat centre = track.Centre();
  std::string areaName = area->name;
  // The name goes inside brackets in mid-sentence, so a closing full stop is dropped.
  if (!areaName.empty() && areaName.back() == '.') areaName.pop_back();
  return EpsgText(epsg) + (crsName != nullptr ? " (" + std::string(crsName) + ")" : "") +
         " is meant for " + Latitude(area->southLat) + " to " + Latitude(area->northLat) + ", " +
         Longitude(area->westLon) + " to " + Longitude(area->eastLon) +
         (areaName.empty() ? "" : " (" + areaName + ")") + "; the survey near " +
         Latitude(Tenths(centre.lat)) + " " + Longitude(Tenths(centre.lon)) +
         " lies far outside it: its maps are distorted";
}

}  // namespace zelvane
