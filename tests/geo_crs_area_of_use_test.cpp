// The area of use of a chosen CRS against the survey's track: a warning naming the CRS and its
// area when the track lies far outside it, nothing when it lies within or near.

#include <gtest/gtest.h>

#include <string>

#include "geo/CrsAreaOfUse.h"

namespace zelvane {
namespace {

// A survey of a few hundred metres near 55.5 N 37.2 E, as the example surveys lie.
constexpr LonLatExtent kNearMoscow{37.195, 37.205, 55.495, 55.505};

// Each row puts a survey track against one CRS, and the expected text is the whole warning, so any
// change to its wording must be made here too. The 32636 row starts at 36.49 E, about half a
// degree past that zone's 36 E edge, and stays silent because near misses are tolerated. The last
// two rows put tracks on either side of 180 degrees within one area that crosses it.
TEST(CrsAreaOfUse, WarnsOnlyWhenTheTrackLiesFarOutside) {
  const struct {
    const char* what;
    int epsg;
    LonLatExtent track;
    const char* warning;  // "" for none
  } cases[] = {
      {"its own UTM zone", 32637, kNearMoscow, ""},
      {"half a degree into the next zone", 32636, {36.49, 36.51, 55.49, 55.51}, ""},
      {"Pulkovo 1942 / Gauss-Kruger zone 7", 28407, kNearMoscow, ""},
      {"a zone of the other hemisphere", 32737, kNearMoscow,
       "EPSG:32737 (WGS 84 / UTM zone 37S) is meant for 80 S to 0 N, 36 E to 42 E (Between "
       "36\u00b0E and 42\u00b0E, southern hemisphere between 80\u00b0S and equator, onshore and "
       "offshore. Kenya. Mozambique. Tanzania); the survey near 55.5 N 37.2 E lies far outside "
       "it: its maps are distorted"},
      {"a zone of North America", 32610, kNearMoscow,
       "EPSG:32610 (WGS 84 / UTM zone 10N) is meant for 0 N to 84 N, 126 W to 120 W (Between "
       "126\u00b0W and 120\u00b0W, northern hemisphere between equator and 84\u00b0N, onshore "
       "and offshore. Canada - British Columbia (BC); Northwest Territories (NWT); Nunavut; "
       "Yukon. United States (USA) - Alaska (AK)); the survey near 55.5 N 37.2 E lies far "
       "outside it: its maps are distorted"},
      {"New Zealand's grid", 2193, kNearMoscow,
       "EPSG:2193 (NZGD2000 / New Zealand Transverse Mercator 2000) is meant for 47.33 S to "
       "34.1 S, 166.37 E to 178.63 E (New Zealand - North Island, South Island, Stewart Island "
       "- onshore); the survey near 55.5 N 37.2 E lies far outside it: its maps are distorted"},
      {"an area across the antimeridian, within", 3832, {179.9, 180.0, -10.01, -10.0}, ""},
      {"an area across the antimeridian, west of 180", 3832, {-179.95, -179.9, 0.0, 0.01}, ""},
  };
  const ProjContext context;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The message gives the middle of the track, latitude first: 37.195 to 37.205 E becomes 37.2
    // E, and 55.495 to 55.505 N becomes 55.5 N.
    EXPECT_EQ(CrsAreaWarning(context, c.epsg, c.track), c.warning);
  }
}

TEST(CrsAreaOfUse, FarMeansBeyondADegreeOfTheArea) {
  // The area is given as west, south, east, north, whereas the tracks below run west, east, south,
  // north.
  const AreaOfUse area{36, 0, 42, 84, "zone"};
  const struct {
    const char* what;
    LonLatExtent track;
    bool far;
  } cases[] = {
      {"inside", {37, 37.1, 55, 55.1}, false},
      {"0.9 degrees west", {35.0, 35.1, 55, 55.1}, false},
      {"1.1 degrees west", {34.8, 34.9, 55, 55.1}, true},
      {"1.1 degrees east", {43.1, 43.2, 55, 55.1}, true},
      {"1.1 degrees south", {37, 37.1, -1.2, -1.1}, true},
      {"0.9 degrees north", {37, 37.1, 84.8, 84.9}, false},
      {"straddling the west edge", {35.5, 36.5, 55, 55.1}, false},
      {"a turn of the globe away", {397, 397.1, 55, 55.1}, false},
      {"the other side of the globe", {-143, -142.9, 55, 55.1}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The gap counts from the track's nearer edge: a track ending at 35.1 is 0.9 degrees short of
    // 36 and passes, one ending at 34.9 is 1.1 short and is far. Longitudes compare modulo 360, so
    // 397 counts as 37. A gap of exactly one degree is not pinned.
    EXPECT_EQ(FarOutsideArea(area, c.track), c.far);
  }
}

}  // namespace
}  // namespace zelvane
