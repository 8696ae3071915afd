#pragma once
// The UTM zone of a survey: one zone for the whole run, taken at the centre of its track.

#include <string>

#include "geo/GeoPoint.h"

namespace zelvane {

struct UtmZone {
  int number = 0;     // 1 to 60
  bool north = true;  // the equator counts as north

  // WGS 84 / UTM: 32601-32660 north, 32701-32760 south.
  int Epsg() const { return (north ? 32600 : 32700) + number; }
  std::string Name() const;  // "32N", "23S"
  bool operator==(const UtmZone&) const = default;
};

// The standard zone of a position (degrees, WGS 84): six-degree zones from 180 W, each holding
// its western edge, with the wide zone 32V off south-west Norway and the zones 31X, 33X, 35X
// and 37X around Svalbard. Longitudes wrap (180 E is 180 W, zone 1). Throws CrsError for a
// latitude outside UTM (80 S to 84 N) or a value that is not finite.
UtmZone UtmZoneAt(LonLat position);

// The rectangle a track covers, in degrees. A track over the antimeridian has westLon > eastLon
// (say 179.9 to -179.9).
struct LonLatExtent {
  double westLon = 0;
  double eastLon = 0;
  double southLat = 0;
  double northLat = 0;

  LonLat Centre() const;  // longitude in -180 to 180
};

struct UtmZoneChoice {
  UtmZone zone;      // the zone of the extent's centre
  std::string note;  // empty when the extent lies in that zone alone
};

// The zone for a run; when the extent reaches into other zones the note says which, and that
// the whole run is projected in the centre's zone.
UtmZoneChoice ChooseUtmZone(const LonLatExtent& extent);

}  // namespace zelvane
