/*
 * Finds the UTM zone of a position, and one zone for a whole extent. ChooseUtmZone takes the zone
 * of the extent's centre, then runs the four corners through the same lookup; the corners can only
 * add to the note, not change the choice. A centre outside the UTM latitudes throws, while corners
 * are clamped first.
 */
#include "geo/UtmZone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geo/CrsError.h"
#include "geo/DegreesText.h"

namespace zelvane {

namespace {

constexpr double kSouthLimit = -80;  // degrees
constexpr double kNorthLimit = 84;

// Longitude wrapped into [-180, 180).
double WrapLongitude(double lon) {
  // std::fmod keeps the sign of its dividend, hence the correction below: -190 gives -10, then
  // 350, and returns 170.
  double wrapped = std::fmod(lon + 180.0, 360.0);
  if (wrapped < 0) wrapped += 360.0;
  return wrapped - 180.0;
}

}  // namespace

std::string UtmZone::Name() const { return std::to_string(number) + (north ? "N" : "S"); }

UtmZone UtmZoneAt(LonLat position) {
  // Has to come first: NaN compares false with both latitude limits and would reach the casts to
  // int, where its conversion is undefined.
  if (!std::isfinite(position.lon) || !std::isfinite(position.lat)) {
    throw CrsError("no UTM zone for longitude " + DegreesText(position.lon) + ", latitude " +
                   DegreesText(position.lat));
  }
  if (position.lat < kSouthLimit || position.lat > kNorthLimit) {
    throw CrsError("latitude " + DegreesText(position.lat) +
                   " lies outside UTM (80 S to 84 N): name a polar CRS with --crs EPSG:N");
  }
  const double lon = WrapLongitude(position.lon);
  // Floor, not truncation: -0.5 must become -1 (zone 30), where a bare cast would give 0 (zone
  // 31).
  const int lonDegree = static_cast<int>(std::floor(lon));           // -180 to 179
  const int latDegree = static_cast<int>(std::floor(position.lat));  // -80 to 84
  int number = (lonDegree + 180) / 6 + 1;
  if (latDegree >= 56 && latDegree < 64 && lonDegree >= 3 && lonDegree < 12) {
    number = 32;  // 32V reaches west to 3 E over the Norwegian coast
  } else if (latDegree >= 72 && lonDegree >= 0 && lonDegree < 42) {
    // Band X around Svalbard: 31X 0-9 E, 33X 9-21 E, 35X 21-33 E, 37X 33-42 E.
    number = 2 * ((lonDegree + 3) / 12) + 31;
  }
  return UtmZone{number, position.lat >= 0};
}

LonLat LonLatExtent::Centre() const {
  double east = eastLon;
  // From 179.9 to -179.9, east becomes 180.1 and the middle 180, which wraps to -180.
  if (east < westLon) east += 360.0;  // over the antimeridian
  return LonLat{WrapLongitude(westLon + (east - westLon) / 2),
                southLat + (northLat - southLat) / 2};
}

UtmZoneChoice ChooseUtmZone(const LonLatExtent& extent) {
  const UtmZone centre = UtmZoneAt(extent.Centre());

  // Corners clamped to the UTM latitudes: a track that grazes 84 N is still a UTM survey.
  const auto clamp = [](double lat) { return std::clamp(lat, kSouthLimit, kNorthLimit); };
  // Seeded with the centre's zone, so a size of one after the loop means that all corners agree
  // with it.
  std::vector<UtmZone> zones{centre};
  for (double lon : {extent.westLon, extent.eastLon}) {
    for (double lat : {clamp(extent.southLat), clamp(extent.northLat)}) {
      const UtmZone z = UtmZoneAt(LonLat{lon, lat});
      if (std::find(zones.begin(), zones.end(), z) == zones.end()) zones.push_back(z);
    }
  }
  UtmZoneChoice choice{centre, ""};
  if (zones.size() == 1) return choice;

  std::sort(zones.begin(), zones.end(), [](const UtmZone& a, const UtmZone& b) {
    return a.number != b.number ? a.number < b.number : a.north < b.north;
  });
  std::string list;
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (i > 0) list += i + 1 == zones.size() ? " and " : ", ";
    list += zones[i].Name();
  }
  choice.note = "the survey spans UTM zones " + list + "; all of it is projected in zone " +
                centre.Name() + " (EPSG:" + std::to_string(centre.Epsg()) + ")";
  return choice;
}

}  // namespace zelvane
